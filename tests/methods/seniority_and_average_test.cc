// The calculation methods behind the seniority types "T"/"TN", the other base of "VU" and the
// average basis, through the real binary: figures in the lines CSV and the novelties, and the
// windows, divisors and counts in the concept's trace lines (concept "Frt:Debug" 1).
// E1 of the base payroll: Ant 100, Act 120 a day, hired 1 Jan 2020, change 16 June 2024, report
// window 1-30 June 2024 (DA = DD = 15).
#include <gtest/gtest.h>

#include <algorithm>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

// The trace line that starts with `prefix`; "" when there is none.
std::string LineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  return it == lines.end() ? "" : *it;
}

class Methods : public E2eTest {};

// "T", "TN" and "VU" in one run (mode 3: S1 T, S2 TN, S3 VU).
//   Seniority: y = (30 June 2024 - 1 Jan 2020) / 365 = 1642 / 365 = 4.4986; table ANT row
//   4 <= y < 5 gives 10 %; FRT:FctInt empty -> 100.
//   S1 T: 10/100 x (15 x 100 + 15 x 120) x 100/100 x 1 = 330, hours 240.
//   S2 TN: 10/100 x 20 x 30 x 1 = 60, HORACT 0.1.
//   S3 VU (vacation 1-30 June): salary part 20 x 15 = 300; other base group OB (X001), default
//   windows around the 16 June change: before 16 May - 15 June, after 18 May - 17 June, both
//   divided by 30 (and by DIASPER = 240 / 8 = 30, which cancels).
//   ACU X001: 15 May 7000 (neither), 16 May 300 (before), 17 May 600 (before), 20 May 900
//   (both), 17 June 1800 (after), 18 June 5000 (neither): before 1800 / 30 = 60 a day, after
//   2700 / 30 = 90 a day; other base (90 - 60) x 15 x 1 = 450; total 750.
TEST_P(Methods, SeniorityAndOtherBaseTypesInOneRun) {
  db().Exec(kBasePayroll);
  db().Exec(R"sql(
    UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
    INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES
      ('S1', 'Antiguedad', 1), ('S2', 'Antiguedad Nueva', 1), ('S3', 'Vacaciones Obase', 1);
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'S1'), ('GRT', 'S2'), ('GRT', 'S3'),
      ('OB', 'X001');
    INSERT INTO TAG (TABLA, TIPO_CTL, DESDE, HASTA, PORCENTAJE) VALUES ('ANT', '', 4, 5, 10),
      ('ANT', '', 5, 0, 20);
    INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES
      ('E1', '2024', '1', '2024-06-01', '2024-07-01');
    INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES
      ('E1', 'Q', '1', 'X001', '2024-05-15', 7000, 0), ('E1', 'Q', '1', 'X001', '2024-05-16', 300, 0),
      ('E1', 'Q', '1', 'X001', '2024-05-17', 600, 0), ('E1', 'Q', '1', 'X001', '2024-05-20', 900, 0),
      ('E1', 'Q', '1', 'X001', '2024-06-17', 1800, 0), ('E1', 'Q', '1', 'X001', '2024-06-18', 5000, 0);
  )sql");
  db().Exec(ConceptParams("S1", {{"Frt:TpRtr", "T"}, {"FRT:TablaAntg", "ANT"}}) +
            ConceptParams("S2", {{"Frt:TpRtr", "TN"}, {"FRT:TablaAntg", "ANT"}}) +
            ConceptParams("S3", {{"Frt:TpRtr", "VU"}, {"Frt:AgrOBase", "OB"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  CsvTable csv = ReadLinesCsv(r.lines_csv);
  ASSERT_EQ(csv.rows.size(), 3u);
  EXPECT_EQ(csv.rows[0],
            (std::vector<std::string>{"E1", "Alba Ana", "S1", "Antiguedad", "1", "12.5", "15",
                                      "120", "120", "0", "0", "330", "330"}));
  EXPECT_EQ(csv.rows[1],
            (std::vector<std::string>{"E1", "Alba Ana", "S2", "Antiguedad Nueva", "1", "12.5", "15",
                                      "0", "0.1", "0", "0", "60", "60"}));
  EXPECT_EQ(csv.rows[2],
            (std::vector<std::string>{"E1", "Alba Ana", "S3", "Vacaciones Obase", "1", "12.5", "15",
                                      "0", "120", "0", "0", "750", "750"}));
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"E1", "S1", "1", "330", "240", ""},
                                         {"E1", "S2", "2", "60", "0.1", ""},
                                         {"E1", "S3", "3", "750", "120", ""}}));
}

// The other base's windows around a change on 15 March 2023 (not a leap year), defaults:
// before 12 Feb - 14 March (end = change - 1, start = end - 30), after 14 Feb - 16 March
// (end = change + 1). ACU X001: 11 Feb 5000 (neither), 12 Feb 300 and 13 Feb 600 (before
// only), 1 March 900 (both), 16 March 1200 (after only), 17 March 7000 (neither): before
// 1800, after 2100. E1's change is moved to 15 March 2023 and "Frt:SinFAum" "S" lets it count;
// the concept's retro window is March 2023 (days 81147 .. 81177) with a vacation covering it.
TEST_P(Methods, OtherBaseWindowsAroundTheChange) {
  db().Exec(kBasePayroll);
  db().Exec(R"sql(
    UPDATE EMP SET F_CAMBIO = '2023-03-15' WHERE EMPLEADO = 'E1';
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('OB', 'X001');
    INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES
      ('E1', '2023', '1', '2023-03-01', '2023-04-01');
    INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES
      ('E1', 'Q', '1', 'X001', '2023-02-11', 5000, 0), ('E1', 'Q', '1', 'X001', '2023-02-12', 300, 0),
      ('E1', 'Q', '1', 'X001', '2023-02-13', 600, 0), ('E1', 'Q', '1', 'X001', '2023-03-01', 900, 0),
      ('E1', 'Q', '1', 'X001', '2023-03-16', 1200, 0), ('E1', 'Q', '1', 'X001', '2023-03-17', 7000, 0);
  )sql");
  db().Exec(RunParams({{"Frt:SinFAum", "S"}}));
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "VU"},
                                   {"Frt:AgrOBase", "OB"},
                                   {"Frt:FIniRtr", "81147"},
                                   {"Frt:FFinRtr", "81177"},
                                   {"Frt:Debug", "1"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> trace = TraceLines(db());
  EXPECT_EQ(LineStarting(trace, " Para Antes"),
            " Para Antes Fecha Inicial 12.02.2023 Fecha Final 14.03.2023");
  EXPECT_EQ(LineStarting(trace, " Para Despues"),
            " Para Despues Fecha Inicial 14.02.2023 Fecha Final 16.03.2023");
  EXPECT_EQ(LineStarting(trace, " Valorantes$ 1"),
            " Valorantes$ 1800 Fecha Inicial 12.02.2023 Fecha Final 14.03.2023");
  EXPECT_EQ(LineStarting(trace, " ValorDespues$ 2"),
            " ValorDespues$ 2100 Fecha Inicial 14.02.2023 Fecha Final 16.03.2023");
  // Per day: 1800 / 30 = 60 and 2100 / 30 = 70; DD = 31 March - 15 March + 1 = 17:
  // (70 - 60) x 17 x 1 = 170 on top of the salary part (120 - 100) x 17 = 340: 510.
  auto recs = ReadLinesCsv(r.lines_csv).Records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["VLRTTLCPT"], "510");
}

// The average basis: the group PRO (Y001) paid over the averaging window, per day, is added to
// both daily salaries. Type "DF" shows it: 15 x (100 + p) + 15 x (120 + p) = 3300 + 30 p.
TEST_P(Methods, AverageBasisWindowAndDivisor) {
  struct Case {
    const char* name;
    const char* tipcld;
    ParamList params;
    const char* setup;
    const char* line1;  // trace line 1 of the average
    const char* total;
  };
  const Case cases[] = {
      // Calendar type neither J nor C: 365 days back from the change (16 June 2024): 17 June
      // 2023; 7300 / 365 = 20: 3300 + 600 = 3900.
      {"Calendar",
       "X",
       {},
       "",
       " Dias Promedio 365 Antiguedad 01.01.2020 Fecha Inicial 17.06.2023 divisor 365",
       "3900"},
      // "J" (and "j"): 360 days, back to 22 June 2023; 7300 / 360 = 20.2777..: 3300 + 608.33.
      {"Juliano",
       "J",
       {},
       "",
       " Dias Promedio 360 Antiguedad 01.01.2020 Fecha Inicial 22.06.2023 divisor 360",
       "3908"},
      {"JulianoLower",
       "j",
       {},
       "",
       " Dias Promedio 360 Antiguedad 01.01.2020 Fecha Inicial 22.06.2023 divisor 360",
       "3908"},
      // "C": 365 commercial days back: serial of 16 June 2024 less 365 = 11 June 2023; divisor
      // 365: 3900.
      {"Comercial",
       "C",
       {},
       "",
       " Dias Promedio 365 Antiguedad 01.01.2020 Fecha Inicial 11.06.2023 divisor 365",
       "3900"},
      // Hired 20 Feb 2024, 10 days before the end day 1 March 2024 ("Frt:FFinPromedio" 81513):
      // the window starts on the hire date and holds 11 days; ACU 25 Feb 110: 110 / 11 = 10:
      // 3300 + 300 = 3600. (The 1 Jan 2024 row lies before the hire date.)
      {"HiredInsideTheWindow",
       "X",
       {{"Frt:FFinPromedio", "81513"}},
       "UPDATE EMP SET F_ANTIGUEDAD = '2024-02-20';"
       "INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES"
       " ('E1', 'Q', '1', 'Y001', '2024-02-25', 110, 0);",
       " Dias Promedio 365 Antiguedad 20.02.2024 Fecha Inicial 20.02.2024 divisor 11",
       "3600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(
        "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('PRO', 'Y001');"
        "INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES"
        " ('E1', 'Q', '1', 'Y001', '2024-01-01', 7300, 0);");
    db.Exec(c.setup);
    ParamList p = {{"Frt:TpRtr", "DF"},
                   {"Frt:promedio", "s"},
                   {"Frt:Agrpromedio", "PRO"},
                   {"Frt:TipCld", c.tipcld},
                   {"Frt:Debug", "1"}};
    p.insert(p.end(), c.params.begin(), c.params.end());
    db.Exec(ConceptParams("R100", p));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LineStarting(TraceLines(db), " Dias Promedio"), c.line1);
    auto recs = ReadLinesCsv(r.lines_csv).Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["VLRTTLCPT"], c.total);
  }
}

// The seniority lookup's inputs and result, as the concept's trace shows them (type "T").
// EMR of E1: 1 March 2001 - 31 Aug 2001 (calendar 183 days; commercial 180), and a row that
// starts on the hire date (1 Jan 2020 - 1 March 2020), which ends the count.
TEST_P(Methods, SeniorityInputs) {
  struct Case {
    const char* name;
    ParamList params;
    const char* setup;
    const char* prefix;  // the trace line to check starts with this
    const char* line;
  };
  const Case cases[] = {
      // "FRT:DiasAno" / 100: 36500 -> 365, 365 -> 3.65 (kept), empty -> 365.
      {"DiasAno36500",
       {{"FRT:DiasAno", "36500"}},
       "",
       " Buscar",
       " Buscar Antiguedad del 01.06.2024 al 30.06.2024 Dias Ano 365 Tabla Antiguedad "
       " Antiguedad Vigente 01.01.2020"},
      {"DiasAno365",
       {{"FRT:DiasAno", "365"}},
       "",
       " Buscar",
       " Buscar Antiguedad del 01.06.2024 al 30.06.2024 Dias Ano 3.65 Tabla Antiguedad "
       " Antiguedad Vigente 01.01.2020"},
      {"DiasAnoEmpty",
       {},
       "",
       " Buscar",
       " Buscar Antiguedad del 01.06.2024 al 30.06.2024 Dias Ano 365 Tabla Antiguedad "
       " Antiguedad Vigente 01.01.2020"},
      // With 3.65 days a year: y = 1642 / 3.65 = 449.86 -> 449 (row 5 and up applies).
      {"DiasAno365Result", {{"FRT:DiasAno", "365"}}, "", " w_TAnt#", " w_TAnt# 449"},
      // "FRT:VerEMR" in lower case counts nothing.
      {"VerEmrLower",
       {{"FRT:VerEMR", "s"}},
       "",
       " Dias Trabajados",
       " Dias Trabajados por Multiples Retiros 0 FRT:VerEMR s"},
      // Calendar count 31 Aug - 1 March = 183; the row on the hire date ends the count.
      {"EmrCalendar",
       {{"FRT:VerEMR", "S"}},
       "",
       " Dias Trabajados",
       " Dias Trabajados por Multiples Retiros 183 FRT:VerEMR S"},
      // ... which moves the seniority date back 183 days: 1 Jan 2020 - 183 = 2 July 2019.
      {"EmrMovesTheDate",
       {{"FRT:VerEMR", "S"}},
       "",
       " Dias de Antiguedad",
       " Dias de Antiguedad del 02.07.2019 al 30.06.2024 Cumplimiento 02.07.2019 Tabla ant: ANT"
       " Tipo_ctl:  F_FINAL: 30.06.2024 F_ini$: 01.06.2024 F_Fin$: 30.06.2024 Tplimite:"
       "  wPagVac# 0 FRT:diasAno: 365"},
      // VLD.SUMA_DIA "S" counts both ends: 184.
      {"EmrBothEnds",
       {{"FRT:VerEMR", "S"}},
       "INSERT INTO VLD (SUMA_DIA) VALUES ('S');",
       " Dias Trabajados",
       " Dias Trabajados por Multiples Retiros 184 FRT:VerEMR S"},
      // "FRT:TipCldEMR" "C": 360 x 0 + 30 x (8 - 3) + (31 - 1) = 180; with SUMA_DIA "S" 181;
      // "c" counts calendar days.
      {"EmrCommercial",
       {{"FRT:VerEMR", "S"}, {"FRT:TipCldEMR", "C"}},
       "",
       " Dias Trabajados",
       " Dias Trabajados por Multiples Retiros 180 FRT:VerEMR S"},
      {"EmrCommercialBothEnds",
       {{"FRT:VerEMR", "S"}, {"FRT:TipCldEMR", "C"}},
       "INSERT INTO VLD (SUMA_DIA) VALUES ('S');",
       " Dias Trabajados",
       " Dias Trabajados por Multiples Retiros 181 FRT:VerEMR S"},
      {"EmrCommercialLower",
       {{"FRT:VerEMR", "S"}, {"FRT:TipCldEMR", "c"}},
       "",
       " Dias Trabajados",
       " Dias Trabajados por Multiples Retiros 183 FRT:VerEMR S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(R"sql(
      INSERT INTO TAG (TABLA, TIPO_CTL, DESDE, HASTA, PORCENTAJE) VALUES ('ANT', '', 4, 5, 10),
        ('ANT', '', 5, 0, 20);
      INSERT INTO EMR (EMPLEADO, F_ANTIGUEDAD, F_RETIRO) VALUES
        ('E1', '2001-03-01', '2001-08-31'), ('E1', '2020-01-01', '2020-03-01');
    )sql");
    db.Exec(c.setup);
    ParamList p = {{"Frt:TpRtr", "T"}, {"FRT:TablaAntg", "ANT"}, {"Frt:Debug", "1"}};
    p.insert(p.end(), c.params.begin(), c.params.end());
    db.Exec(ConceptParams("R100", p));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LineStarting(TraceLines(db), c.prefix), c.line);
  }
}

// A lookup result below 1 (y = (30 June 2024 - 7 Aug 2023) / 365 = 328 / 365 = 0.8986, table
// row 0 <= y < 1 at 50 %) drops to w_TAnt# 0: no percentage, total 0, the concept is skipped.
// Hired a year earlier (y = 1.8986, row 1 <= y < 2 at 50 %): 50/100 x 3300 = 1650.
TEST_P(Methods, SeniorityBelowOneYearGivesNoPercentage) {
  struct Case {
    const char* hired;
    const char* value;  // nullptr: no line, no novelty
  };
  for (const Case& c : {Case{"2023-08-07", nullptr}, Case{"2022-08-07", "1650"}}) {
    SCOPED_TRACE(c.hired);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(std::string("UPDATE EMP SET F_ANTIGUEDAD = '") + c.hired + "';" +
            "INSERT INTO TAG (TABLA, TIPO_CTL, DESDE, HASTA, PORCENTAJE) VALUES"
            " ('ANT', '', 0, 1, 50), ('ANT', '', 1, 2, 50);");
    db.Exec(
        ConceptParams("R100", {{"Frt:TpRtr", "T"}, {"FRT:TablaAntg", "ANT"}, {"Frt:Debug", "1"}}));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LineStarting(TraceLines(db), " w_TAnt#"), c.value ? " w_TAnt# 1" : " w_TAnt# 0");
    if (c.value) {
      EXPECT_EQ(NoveltyShort(db), (RowList{{"E1", "R100", "1", c.value, "240", ""}}));
    } else {
      EXPECT_TRUE(NoveltyShort(db).empty());
      EXPECT_TRUE(ReadLinesCsv(r.lines_csv).rows.empty());
    }
  }
}

TAVIR_E2E_BACKENDS(Methods);

}  // namespace
}  // namespace tavir::testing
