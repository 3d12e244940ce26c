// The trace switches and the trace lines' form, through the real binary. The run-level switch is
// the run parameter "Frt:Debug" (VSV), the concept switch the concept parameter "Frt:Debug" (VCP);
// only the low 8 bits count (256 is off, 257 on), and each switch governs its own lines.
// E1 with one concept R100 of type "DS" (Ant 100, Act 120, window 1-30 June, change 16 June).
// Lines are compared right-trimmed (the trace table's PostgreSQL column pads them).
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

// The run-level lines of the whole run, in order: setup (concept and grouping, window dates with
// the selection mode still empty, period dates), the employee statement (which begins with a
// blank of its own), the employee's lines
// and the run-level line at the start of its one concept (showing the concept's switch).
const std::vector<std::string> kRunLines = {
    "Cpt_Ret R100 Agrup_CPT",
    " Rpt:FchIni 01.06.2024 Rpt:FchFnl 30.06.2024 loc:tpfil  PRT:Nomina Q1",
    " Rpt:DiaIni 01.07.2024 Rpt:DiaFin 15.07.2024",
    " loc:filter  SELECT * FROM EMP  WHERE  EMP.TIPO_NOM ||  EMP.CLASE_NOM = 'Q1' And EMP.Estado = "
    "''"
    " ORDER BY EMP.APELLIDO",
    " empleado E1 ChgSal# 0",
    " empleado E1 loc:SlrHorAnt 12.5 loc:SlrHorAct 15 loc:SinFAum N loc:fecha",
    " empleado Despues de BuscarSlr E1 ChgSal# 1",
    " EMPLEADO E1 RECORDS(RTR) 1 FECHA CAMBIO 16.06.2024",
};

// The concept's lines: its start, the daily salaries, the window as read and with its day
// counts (15 days before, 15 after), and the value: (120 - 100) x 30 = 600.
const std::vector<std::string> kConceptLines = {
    " Inicia Concepto R100 Empleado Alba",
    " SlrDiaAnt$ 100 SlrDiaAct$ 120 rtr:SlrAnt 12.5 rtr:SlrAct 15",
    " Fecha Inicial 01.06.2024 Fecha Final 30.06.2024 Fecha Cambio 16.06.2024 Frt:TpRtr DS"
    "           Frt:VerFecHVA",
    " Dias Despues 15 Dias Antes 15 Fecha Inicial 01.06.2024 Fecha Final 30.06.2024"
    " Fecha Cambio 16.06.2024",
    " Valor Total 600 Valor Pagado 0 Valor Retrocactivo 600 Frt:Factor 1 Frt:TpRtr DS",
};

class TraceSwitches : public E2eTest {};

TEST_P(TraceSwitches, EachSwitchGovernsItsOwnLines) {
  struct Case {
    const char* name;
    const char* run_debug;      // nullptr: not set
    const char* concept_debug;  // nullptr: not set
    bool run_lines;
    bool concept_lines;
    const char* shown;  // the concept switch as the run-level line shows it
  };
  const Case cases[] = {
      {"Off", nullptr, nullptr, false, false, "0"},
      {"RunOnly", "1", nullptr, true, false, "0"},
      {"ConceptOnly", nullptr, "1", false, true, "1"},
      {"Both", "1", "1", true, true, "1"},
      {"Run256IsOff", "256", nullptr, false, false, "0"},
      {"Run257IsOn", "257", nullptr, true, false, "0"},
      {"Concept256IsOff", "1", "256", true, false, "0"},
      {"Concept257IsOn", "1", "257", true, true, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    ParamList p = {{"Frt:TpRtr", "DS"}};
    if (c.concept_debug) p.push_back({"Frt:Debug", c.concept_debug});
    db.Exec(ConceptParams("R100", p));
    if (c.run_debug) db.Exec(RunParams({{"Frt:Debug", c.run_debug}}));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> want;
    if (c.run_lines) {
      want = kRunLines;
      want.push_back(std::string(" EMPLEADO E1 Rtr:Concepto R100 Frt:Debug ") + c.shown);
    }
    if (c.concept_lines) want.insert(want.end(), kConceptLines.begin(), kConceptLines.end());
    EXPECT_EQ(TraceLines(db), want);
    // Tracing changes no figure.
    EXPECT_EQ(NoveltyShort(db), (RowList{{"E1", "R100", "1", "600", "240", ""}}));
  }
}

// Only the traced concept writes concept lines: A1 traced, A2 not; mode 3 grouping.
TEST_P(TraceSwitches, ConceptSwitchIsPerConcept) {
  db().Exec(kBasePayroll);
  db().Exec(R"sql(
    UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
    INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('A1', 'Primero', 1), ('A2', 'Segundo', 1);
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'A1'), ('GRT', 'A2');
  )sql");
  db().Exec(ConceptParams("A1", {{"Frt:TpRtr", "DS"}, {"Frt:Debug", "1"}}) +
            ConceptParams("A2", {{"Frt:TpRtr", "DD"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> trace = TraceLines(db());
  ASSERT_EQ(trace.size(), kConceptLines.size());
  EXPECT_EQ(trace.front(), " Inicia Concepto A1   Empleado Alba");
  EXPECT_EQ(trace.back(),
            " Valor Total 600 Valor Pagado 0 Valor Retrocactivo 600 Frt:Factor 1 Frt:TpRtr DS");
}

TAVIR_E2E_BACKENDS(TraceSwitches);

}  // namespace
}  // namespace tavir::testing
