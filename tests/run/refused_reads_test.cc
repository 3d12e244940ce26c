// A refused read is never "not found": for each table the run reads, a run whose read of that
// table the database refuses stops (status 3) with the refusal's message, the line naming the
// table, the employee and the concept, and the closing line of a stopped run; it writes no
// novelty, and says none of the messages that nothing found would give ("Concepto no Definido",
// "Tipo de Nomina no Definido", no parameters, a period not in the calendar). Both read paths
// (by blocks and statement by statement) and both backends.
#include <string>
#include <vector>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

struct RefusedRead {
  std::string table;
  std::string setup;  // SQL that has the run read the table (parameters, rows), on the base
  std::string where;  // the line after the refusal: "Tabla T, empleado E, concepto C"
  // Or this line: the journal's check for an earlier run of the period reads EMP and OGR within
  // its statement on JRN, and PostgreSQL reads them there even when no earlier run holds any.
  std::string or_where = "";
};

// The concept R100 of the base payroll with a retroactive type and parameters.
std::string Concept(const ParamList& params) { return ConceptParams("R100", params); }

const std::vector<RefusedRead>& Cases() {
  static const std::vector<RefusedRead> kCases = {
      // The progress total counts EMP before the first employee.
      {"EMP", "", "Tabla EMP, empleado ninguno, concepto ninguno",
       "Tabla JRN, empleado ninguno, concepto ninguno"},
      {"OGR",
       "UPDATE PRT SET AGRUPACION = 'G1', DATO = 'D1';"
       "INSERT INTO OGR (AGRUPACION, DATO, EMPLEADO, OFICIO) VALUES ('G1', 'D1', 'E1', 'A');",
       "Tabla OGR, empleado ninguno, concepto ninguno",
       "Tabla JRN, empleado ninguno, concepto ninguno"},
      // Read before the run, to position the period.
      {"PRT", "", "Tabla PRT, empleado ninguno, concepto ninguno"},
      {"NOM", "", "Tabla NOM, empleado ninguno, concepto ninguno"},
      {"CPR", "", "Tabla CPR, empleado ninguno, concepto ninguno"},
      {"TNM", "", "Tabla TNM, empleado ninguno, concepto ninguno"},
      {"CPT", "", "Tabla CPT, empleado ninguno, concepto ninguno"},
      {"CAD",
       "UPDATE PRT SET Agrup_CPT = 'GC';"
       "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GC', 'R100');",
       "Tabla CAD, empleado ninguno, concepto ninguno"},
      {"VSV", "", "Tabla VSV, empleado ninguno, concepto ninguno"},
      {"VCP", "", "Tabla VCP, empleado ninguno, concepto ninguno"},
      {"HSL", "", "Tabla HSL, empleado E1, concepto ninguno"},
      {"VAC", Concept({{"Frt:TpRtr", "V"}}), "Tabla VAC, empleado E1, concepto R100"},
      {"HVA", Concept({{"Frt:TpRtr", "V"}, {"Frt:VerFecHVA", "S"}}),
       "Tabla HVA, empleado E1, concepto R100"},
      {"ACU",
       Concept({{"Frt:TpRtr", "DS"}, {"Frt:AgrPago", "GP"}}) +
           "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GP', 'P1');",
       "Tabla ACU, empleado E1, concepto R100"},
      {"VLD", Concept({{"Frt:TpRtr", "T"}, {"FRT:TablaAntg", "ANT"}, {"FRT:VerEMR", "S"}}),
       "Tabla VLD, empleado E1, concepto R100"},
      {"EMR", Concept({{"Frt:TpRtr", "T"}, {"FRT:TablaAntg", "ANT"}, {"FRT:VerEMR", "S"}}),
       "Tabla EMR, empleado E1, concepto R100"},
      {"TAG",
       Concept({{"Frt:TpRtr", "T"}, {"FRT:TablaAntg", "ANT"}}) +
           "INSERT INTO TAG (TABLA, TIPO_CTL, DESDE, HASTA, PORCENTAJE) VALUES "
           "('ANT', '', 0, 0, 10);",
       "Tabla TAG, empleado E1, concepto R100"},
  };
  return kCases;
}

class RefusedReads : public E2eTest {};

TEST_P(RefusedReads, EachTableTheRunReadsStopsTheRunNeverReadsAsNotFound) {
  for (const RefusedRead& c : Cases()) {
    for (const char* block : {"1000", "1"}) {
      SCOPED_TRACE(c.table + " --read-block " + block);
      E2eDb db(GetParam());
      db.Exec(kBasePayroll);
      if (!c.setup.empty()) db.Exec(c.setup);
      db.BreakReadsOf(c.table);
      RunResult r = RunPeriod(db, {"--read-block", block});
      EXPECT_EQ(r.status, 3) << r.err;
      // The refusal's own message, then where the run was, then the stopped run's closing line.
      auto said = [&r](const std::string& where) {
        return r.err.find("\n" + where +
                          "\nLa corrida se detuvo: no se escribió ninguna novedad\n") !=
               std::string::npos;
      };
      EXPECT_TRUE(said(c.where) || (!c.or_where.empty() && said(c.or_where))) << r.err;
      for (const char* not_found :
           {"no Definido", "No hay parámetros", "no está en el calendario", "Falta la tabla"}) {
        EXPECT_EQ(r.err.find(not_found), std::string::npos) << r.err;
      }
      EXPECT_EQ(r.out.find("Novedades escritas"), std::string::npos) << r.out;
      // The view stands for the table: what is left of it is the kept rows'.
      EXPECT_EQ(db.One("SELECT COUNT(*) FROM NVN"), "0");
    }
  }
}

TAVIR_E2E_BACKENDS(RefusedReads);

}  // namespace
}  // namespace tavir::testing
