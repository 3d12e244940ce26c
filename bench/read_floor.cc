// The floor of a retroactive run: a program that makes only the reads a run of the demo payroll
// makes, through the same statements, tables and payroll-rules readers, and nothing else (no
// computation of amounts, no novelties, no report). The benchmark divides the run's time by this
// program's time to show how much of the run is more than reading.
//
//   read_floor --db FILE|URI --tipo T --clase C --ano A --mes M --prd P
//
// It reads the period and the concepts of the payroll's grouping as the run's setup does, then,
// for every employee of the payroll (the EMP statement), the salary-history statement and the
// current salary row, and per concept the reads that the concept's parameters ask for: the
// average and the paid amounts (ACU through O_SALPRO), the vacations (VAC or HVA), seniority
// (TAG, with VLD and EMR when earlier employments count) and the amounts before and after a
// change. Date windows are the period's retroactive window.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "outside/database.h"
#include "outside/dates.h"
#include "outside/payroll_rules.h"
#include "outside/tables.h"
#include "outside/text.h"

namespace tavir {
namespace {

struct ConceptReads {
  std::string concepto, code, agr_pago, agr_promedio, agr_obase, tabla, tipo_ctl;
  bool promedio = false, hva = false, emr = false;
};

bool IsVacationCode(const std::string& code) {
  return code == "V" || code == "VU" || code == "VN" || code == "BV";
}

// Reads every row of a table's last statement into its buffer.
template <class R>
long Drain(Table<R>& table) {
  long n = 0;
  while (table.Next()) ++n;
  return n;
}

int Floor(Database& db, const std::string& tipo, const std::string& clase, const std::string& ano,
          const std::string& mes, const std::string& prd) {
  Table<EmpRecord> emp(db);
  Table<HslRecord> hsl(db);
  Table<TagRecord> tag(db);
  Table<PrtRecord> prt(db);
  Table<CprRecord> cpr(db);
  Table<CadRecord> cad(db);
  Table<CptRecord> cpt(db);
  Table<TnmRecord> tnm(db);
  Table<VacRecord> vac(db);
  Table<HvaRecord> hva(db);
  Table<VldRecord> vld(db);
  Table<EmrRecord> emr(db);
  if (DbError e = db.Begin()) {
    std::cerr << e.text << '\n';
    return 3;
  }
  PayrollRules rules(db, emp, hsl, tag);
  for (const char* key : {"Frt:Debug", "Frt:Fecha", "Frt:IncRet", "Frt:SinFAum"})
    (void)rules.LEERVSV(key, 0, "", "", "");

  prt.rec.TIPO_NOM = tipo;
  prt.rec.CLASE_NOM = clase;
  if (!prt.FetchByKey()) {
    std::cerr << "No PRT row for " << tipo << "/" << clase << '\n';
    return 1;
  }
  tnm.rec.TIPO_NOM = tipo;
  (void)tnm.FetchByKey();
  // The retroactive window: from the first to the last period of PRT.
  auto period_day = [&](const std::string& a, const std::string& m, const std::string& p,
                        bool end) {
    cpr.Clear();
    cpr.rec.TIPO_NOM = tipo;
    cpr.rec.CLASE_NOM = clase;
    cpr.rec.ANO = a;
    cpr.rec.MES = m;
    cpr.rec.PRD = p;
    if (!cpr.FetchByKey()) return std::int32_t{0};
    return end ? cpr.rec.F_FIN : cpr.rec.F_INICIO;
  };
  (void)period_day(ano, mes, prd, false);
  const std::int32_t first = period_day(prt.rec.ANO_INI, prt.rec.MES_INI, prt.rec.PRD_INI, false);
  const std::int32_t last = period_day(prt.rec.ANO_FIN, prt.rec.MES_FIN, prt.rec.PRD_FIN, true);

  std::vector<ConceptReads> concepts;
  if (DbError e =
          cad.Send(" SELECT * FROM CAD  WHERE  CAD.AGRUPACION = " +
                   PayrollRules::FNSQLFMT(prt.rec.Agrup_CPT) + " AND " + " CAD.CONCEPTO   > " +
                   PayrollRules::FNSQLFMT(" ") + " ORDER BY CAD.CONCEPTO")) {
    std::cerr << e.text << '\n';
    return 3;
  }
  while (cad.Next()) {
    cpt.Clear();
    cpt.rec.CONCEPTO = cad.rec.CONCEPTO;
    if (!cpt.FetchByKey()) continue;
    ConceptReads c;
    c.concepto = cad.rec.CONCEPTO;
    auto param = [&](const char* key) {
      return RTrim(rules.VARCPTGEN(c.concepto, "", "", key, 0));
    };
    c.code = Upper(param("Frt:TpRtr"));
    c.agr_pago = param("Frt:AgrPago");
    c.promedio = Upper(param("Frt:promedio")) == "S";
    c.agr_promedio = param("Frt:Agrpromedio");
    c.agr_obase = param("Frt:AgrOBase");
    c.hva = Upper(param("Frt:VerFecHVA")) == "S";
    c.emr = Upper(param("FRT:VerEMR")) == "S";
    c.tabla = param("FRT:TablaAntg");
    c.tipo_ctl = param("FRT:Tipo_ctl");
    if (Upper(param("Frt:Npag")) == "S") continue;
    concepts.push_back(std::move(c));
  }

  const double days_per_year = 365;
  long rows = 0, employees = 0;
  std::string statement = " SELECT * FROM EMP  WHERE  EMP.TIPO_NOM " + db.ConcatOperator() +
                          "  EMP.CLASE_NOM = " + PayrollRules::FNSQLFMT(prt.rec.Nomina) +
                          " And EMP.Estado = " + PayrollRules::FNSQLFMT(" ") +
                          " ORDER BY EMP.APELLIDO";
  (void)emp.Records();
  if (DbError e = emp.Send(statement)) {
    std::cerr << e.text << '\n';
    return 3;
  }
  while (emp.Next()) {
    ++employees;
    const EmpRecord& e = emp.rec;
    const std::string code = PayrollRules::FNSQLFMT(e.EMPLEADO);
    (void)hsl.Send(" SELECT * FROM HSL  WHERE  HSL.Empleado = " + code + " ORDER BY HSL.F_AUMENTO");
    rows += Drain(hsl);
    (void)rules.O_CNSHSL();
    for (const ConceptReads& c : concepts) {
      if (c.promedio && !c.agr_promedio.empty())
        (void)rules.O_SALPRO(c.agr_promedio, e.EMPLEADO, e.TIPO_NOM, e.CLASE_NOM, first, last, 0);
      (void)rules.O_SALPRO(c.agr_pago, e.EMPLEADO, e.TIPO_NOM, e.CLASE_NOM, first, last, 1);
      (void)rules.O_SALPRO(c.agr_pago, e.EMPLEADO, e.TIPO_NOM, e.CLASE_NOM, first, last, 0);
      if (IsVacationCode(c.code)) {
        if (c.hva) {
          (void)hva.Send(" SELECT * FROM HVA WHERE  HVA.EMPLEADO = " + code + " ORDER BY HVA.ANO");
          rows += Drain(hva);
        } else {
          (void)vac.Send(" SELECT * FROM VAC WHERE  VAC.EMPLEADO = " + code + " AND " +
                         " VAC.ESTADO  >= " + PayrollRules::FNSQLFMT("1") + " ORDER BY VAC.ANO");
          rows += Drain(vac);
        }
      }
      if (c.code == "T" || c.code == "TN") {
        if (c.emr) {
          (void)vld.Send("SELECT * FROM VLD");
          rows += Drain(vld);
          (void)emr.Send("SELECT * FROM EMR  WHERE  EMR.EMPLEADO = " + code +
                         " ORDER BY EMR.F_ANTIGUEDAD");
          rows += Drain(emr);
        }
        (void)rules.O_TBTAG(c.tabla, c.tipo_ctl, last, e.F_ANTIGUEDAD, 0, 0, 0, "", 0,
                            days_per_year, 0);
      }
      if (c.code == "VU" && !c.agr_obase.empty()) {
        (void)rules.O_SALPRO(c.agr_obase, e.EMPLEADO, e.TIPO_NOM, e.CLASE_NOM, first, last, 0);
        (void)rules.O_SALPRO(c.agr_obase, e.EMPLEADO, e.TIPO_NOM, e.CLASE_NOM, first, last, 0);
      }
    }
  }
  (void)db.Rollback();
  std::printf("employees %ld concepts %zu rows %ld\n", employees, concepts.size(), rows);
  return 0;
}

}  // namespace
}  // namespace tavir

int main(int argc, char** argv) {
  CLI::App cli{"The reads of a retroactive run and nothing else", "read_floor"};
  std::string db_spec, tipo, clase, ano, mes, prd;
  cli.add_option("--db", db_spec, "SQLite file or postgresql:// URI")->required();
  cli.add_option("--tipo", tipo)->required();
  cli.add_option("--clase", clase)->required();
  cli.add_option("--ano", ano)->required();
  cli.add_option("--mes", mes)->required();
  cli.add_option("--prd", prd)->required();
  CLI11_PARSE(cli, argc, argv);
  std::string error;
  auto db = tavir::OpenDatabase(db_spec, false, error);
  if (!db) {
    std::cerr << error << '\n';
    return 1;
  }
  return tavir::Floor(*db, tipo, clase, ano, mes, prd);
}
