#include "serve/catalog.h"

#include "outside/base/stop.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "outside/desk/printer_list.h"

namespace tavir {

std::vector<std::string> Catalog::Printers(std::string* default_printer) {
  std::lock_guard lock(printers_mu_);
  const auto now = std::chrono::steady_clock::now();
  if (!printers_known_ || now - printers_read_ >= kPrintersKept) {
    default_printer_.clear();
    printers_ = ListPrinters(&default_printer_);
    printers_read_ = std::chrono::steady_clock::now();
    printers_known_ = true;
  }
  if (default_printer != nullptr) *default_printer = default_printer_;
  return printers_;
}

std::vector<CatalogPayroll> Catalog::Payrolls(std::string& error) {
  std::lock_guard lock(mu_);
  std::vector<CatalogPayroll> list;
  error.clear();
  try {
    Table<PrtRecord> prt(*db_);
    Table<NomRecord> nom(*db_);
    Table<CprRecord> cpr(*db_);
    if (Status e = prt.Send("SELECT * FROM PRT ORDER BY TIPO_NOM, CLASE_NOM"); !e.ok()) {
      error = "No se pudo leer PRT: " + e.text;
      return {};
    }
    while (prt.Next()) {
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
      if (nom.FetchByKey()) p.descripcion = RTrim(nom.rec.DESCRIPCION);
      const Value key[] = {Value(p.tipo), Value(p.clase)};
      if (Status e = cpr.Send(
              "SELECT * FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? ORDER BY ANO, MES, PRD", key);
          !e.ok()) {
        error = "No se pudo leer CPR: " + e.text;
        return {};
      }
      while (cpr.Next()) {
        p.periods.push_back({RTrim(cpr.rec.ANO), RTrim(cpr.rec.MES), RTrim(cpr.rec.PRD),
                             cpr.rec.F_INICIO, cpr.rec.F_FIN});
      }
    }
  } catch (const RunStopped& stop) {
    error = stop.what();
    return {};
  }
  return list;
}

}  // namespace tavir
