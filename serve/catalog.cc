#include "serve/catalog.h"

#include "outside/base/text.h"
#include "outside/db/table.h"

namespace tavir {

std::vector<CatalogPayroll> Catalog::Payrolls(std::string& error) {
  std::lock_guard lock(mu_);
  std::vector<CatalogPayroll> list;
  error.clear();
  Table<PrtRecord> prt(*db_);
  Table<NomRecord> nom(*db_);
  Table<CprRecord> cpr(*db_);
  // A refused read is said as the table's, never taken for an empty list.
  auto refused = [&error](const char* table, const Status& e) {
    error = std::string("No se pudo leer ") + table + ": " + e.text;
    return std::vector<CatalogPayroll>{};
  };
  if (Status e = prt.Send("SELECT * FROM PRT ORDER BY TIPO_NOM, CLASE_NOM"); !e.ok()) {
    return refused("PRT", e);
  }
  for (;;) {
    StatusOr<bool> row = prt.Next();
    if (!row.ok()) return refused("PRT", row.status());
    if (!*row) break;
    CatalogPayroll p;
    p.tipo = RTrim(prt.rec.TIPO_NOM);
    p.clase = RTrim(prt.rec.CLASE_NOM);
    p.agrupacion = RTrim(prt.rec.AGRUPACION);
    p.agrup_cpt = RTrim(prt.rec.Agrup_CPT);
    p.cpt_ret = RTrim(prt.rec.Cpt_Ret);
    p.nomina = RTrim(prt.rec.DESCRIPCION);
    list.push_back(std::move(p));
  }
  for (CatalogPayroll& p : list) {
    nom.Clear();
    nom.rec.TIPO_NOM = p.tipo;
    nom.rec.CLASE_NOM = p.clase;
    StatusOr<bool> found = nom.FetchByKey();
    if (!found.ok()) return refused("NOM", found.status());
    if (*found) p.descripcion = RTrim(nom.rec.DESCRIPCION);
    const Value key[] = {Value(p.tipo), Value(p.clase)};
    if (Status e = cpr.Send(
            "SELECT * FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? ORDER BY ANO, MES, PRD", key);
        !e.ok()) {
      return refused("CPR", e);
    }
    for (;;) {
      StatusOr<bool> row = cpr.Next();
      if (!row.ok()) return refused("CPR", row.status());
      if (!*row) break;
      p.periods.push_back({RTrim(cpr.rec.ANO), RTrim(cpr.rec.MES), RTrim(cpr.rec.PRD),
                           cpr.rec.F_INICIO, cpr.rec.F_FIN});
    }
  }
  return list;
}

}  // namespace tavir
