// The rules around the retroactive value, through the real binary: the stop of "VN"/"BV" with
// nothing paid, the skip of a non-positive adjustment, the factor in force, the day factor, an
// adjustment that rounds to 0, the novelty's concept in the three list modes, the numbering with
// additional and accumulation novelties, and a novelty that the database refuses.
//
// Figures from the base payroll unless a case says otherwise: type "DS" values the increase over
// the whole window: E1 (100 -> 120 a day, 15 + 15 days) (120 - 100) x 30 = 600, hours 240.
#include <gtest/gtest.h>

#include <regex>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

// E2 Bravo Beto: 2400 -> 3600 on 10 June 2024: Ant 80, Act 120 a day; DA = 9 (1..9 June),
// DD = 21 (10..30 June): "DS" gives (120 - 80) x 30 = 1200, hours 72 + 168 = 240.
// E3 Cruz Carla: as E1, 3000 -> 3600 on 16 June: "DS" gives 600.
const char kMoreEmployees[] = R"sql(
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO) VALUES
  ('E2', 'Bravo', 'Beto', 'Q', '1', '2020-01-01', '2024-06-10'),
  ('E3', 'Cruz', 'Carla', 'Q', '1', '2020-01-01', '2024-06-16');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E2', '2023-01-01', 2400), ('E2', '2024-06-10', 3600),
  ('E3', '2023-01-01', 3000), ('E3', '2024-06-16', 3600);
)sql";

// Mode 3 with concepts A1, A2, A3 (grouping GRT), described "Primero", "Segundo", "Tercero".
const char kThreeConcepts[] = R"sql(
UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES
  ('A1', 'Primero', 1), ('A2', 'Segundo', 1), ('A3', 'Tercero', 1);
INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'A1'), ('GRT', 'A2'), ('GRT', 'A3');
)sql";

std::vector<std::string> Column(const CsvTable& csv, const std::string& name) {
  std::vector<std::string> out;
  for (auto& rec : csv.Records()) out.push_back(rec.at("EMPLEADO") + " " + rec.at(name));
  return out;
}

class ConceptRules : public E2eTest {};

// "VN" and "BV" with nothing paid end the employee: A1 (before) keeps its line and novelty, A2
// and A3 give none; the next employee is processed again from A1 and ends the same way.
TEST_P(ConceptRules, NothingPaidForVnOrBvEndsTheEmployee) {
  for (const char* code : {"VN", "BV"}) {
    SCOPED_TRACE(code);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(kMoreEmployees);
    db.Exec(kThreeConcepts);
    db.Exec(ConceptParams("A1", {{"Frt:TpRtr", "DS"}}) +
            ConceptParams("A2", {{"Frt:TpRtr", code}}) +
            ConceptParams("A3", {{"Frt:TpRtr", "DS"}}));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    CsvTable csv = ReadLinesCsv(r.lines_csv);
    // Employees by surname: Alba (E1) 600, Bravo (E2) 1200, Cruz (E3) 600; only A1 each.
    EXPECT_EQ(Column(csv, "CONCEPTO"), (std::vector<std::string>{"E1 A1", "E2 A1", "E3 A1"}));
    EXPECT_EQ(NoveltyShort(db), (RowList{{"E1", "A1", "1", "600", "240", ""},
                                         {"E2", "A1", "2", "1200", "240", ""},
                                         {"E3", "A1", "3", "600", "240", ""}}));
  }
}

// A total that after rounding does not exceed what was paid skips the concept: no line, no
// novelty; the concept's trace still shows the last figures. "DF" totals 3300 for E1 and ACU
// holds exactly 3300 paid in the payment window.
TEST_P(ConceptRules, NonPositiveAdjustmentSkipsTheConcept) {
  db().Exec(kBasePayroll);
  db().Exec(R"sql(
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('PAG', 'B001');
    INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES
      ('E1', 'Q', '1', 'B001', '2024-06-10', 3300, 240);
  )sql");
  db().Exec(
      ConceptParams("R100", {{"Frt:TpRtr", "DF"}, {"Frt:AgrPago", "PAG"}, {"Frt:Debug", "1"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadLinesCsv(r.lines_csv).rows.empty());
  EXPECT_TRUE(NoveltyShort(db()).empty());
  std::vector<std::string> trace = TraceLines(db());
  // Trace line of the value, "Frt:TpRtr" with its 12 stored characters.
  EXPECT_NE(std::find(trace.begin(), trace.end(),
                      " Valor Total 3300 Valor Pagado 3300 Valor Retrocactivo 0 Frt:Factor 1"
                      " Frt:TpRtr DF"),
            trace.end());
}

// The factor in force: "Frt:Factor" / 1000 when positive, else the concept list's factor, else 1.
// "DS" for E1: 600 x F; the line shows F as FCTBSC.
TEST_P(ConceptRules, FactorInForce) {
  struct Case {
    const char* factor_param;  // nullptr: not set
    const char* fctbsc;
    const char* shown;
    const char* value;
  };
  const Case cases[] = {
      {"2000", "1.5", "2", "1200"},    // 2000 / 1000 = 2, whatever the list says: 600 x 2
      {nullptr, "1.5", "1.5", "900"},  // list factor 1.5: 600 x 1.5
      {nullptr, "0", "1", "600"},      // neither: 1
      {"250", "3", "0.25", "150"},     // 250 / 1000 = 0.25: 600 x 0.25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(std::string("UPDATE CPT SET FCTBSC = ") + c.fctbsc + " WHERE CONCEPTO = 'R100';");
    ParamList p = {{"Frt:TpRtr", "DS"}};
    if (c.factor_param) p.push_back({"Frt:Factor", c.factor_param});
    db.Exec(ConceptParams("R100", p));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    auto recs = ReadLinesCsv(r.lines_csv).Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["FCTBSC"], c.shown);
    EXPECT_EQ(recs[0]["VLRTTLCPT"], c.value);
    EXPECT_EQ(recs[0]["VLRRETCPT"], c.value);
    EXPECT_EQ(NoveltyShort(db), (RowList{{"E1", "R100", "1", c.value, "240", ""}}));
  }
}

// The day factor: "Frt:FactDiasPag" / 100 over "Frt:FactDiasPer" / 100 (TNM.Dias_Mes 30 when not
// set) scales the adjustment before the last rounding; the total stays.
TEST_P(ConceptRules, DayFactorScalesTheAdjustment) {
  struct Case {
    ParamList params;
    const char* ret;
  };
  const Case cases[] = {
      {{{"Frt:FactDiasPag", "1500"}}, "300"},                               // 15/30: 600 / 2
      {{{"Frt:FactDiasPag", "1500"}, {"Frt:FactDiasPer", "1000"}}, "900"},  // 15/10: 600 x 1.5
      {{{"Frt:FactDiasPer", "1000"}}, "600"},                               // no FactDiasPag: 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ret);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    ParamList p = {{"Frt:TpRtr", "DS"}};
    p.insert(p.end(), c.params.begin(), c.params.end());
    db.Exec(ConceptParams("R100", p));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    auto recs = ReadLinesCsv(r.lines_csv).Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["VLRTTLCPT"], "600");
    EXPECT_EQ(recs[0]["VLRRETCPT"], c.ret);
    EXPECT_EQ(NoveltyShort(db), (RowList{{"E1", "R100", "1", c.ret, "240", ""}}));
  }
}

// A positive adjustment that the day factor brings below one half: the line is printed with 0,
// no novelty is written and the number is not used up. A1 "H": total (120 - 100) x 1 = 20,
// "Frt:FactDiasPag" 1 -> 0.01, day factor 0.01 / 30: 20 x 0.000333 = 0.0067 -> 0; HORACT 0.01.
// A2 "DS" then gets novelty number 1.
TEST_P(ConceptRules, AdjustmentRoundingToZeroPrintsTheLineOnly) {
  db().Exec(kBasePayroll);
  db().Exec(kThreeConcepts);
  db().Exec(ConceptParams("A1", {{"Frt:TpRtr", "H"}, {"Frt:FactDiasPag", "1"}}) +
            ConceptParams("A2", {{"Frt:TpRtr", "DS"}}) + ConceptParams("A3", {{"Frt:Npag", "S"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  CsvTable csv = ReadLinesCsv(r.lines_csv);
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[0], (std::vector<std::string>{"E1", "Alba Ana", "A1", "Primero", "1", "12.5",
                                                   "15", "0", "0.01", "0", "0", "20", "0"}));
  EXPECT_EQ(csv.rows[1][2], "A2");
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"E1", "A2", "1", "600", "240", ""}}));
}

// The novelty's concept: modes 1 (retro concept and grouping) and 2 (retro concept only) write
// PRT.Cpt_Ret for every list concept; mode 3 (grouping only) the list concept itself.
TEST_P(ConceptRules, NoveltyConceptByListMode) {
  struct Case {
    const char* setup;
    RowList nvn;
  };
  const Case cases[] = {
      // Mode 1: list A1, A2, A3 (not R100), every novelty R100, numbered 1..3.
      {"UPDATE PRT SET Cpt_Ret = 'R100', Agrup_CPT = 'GRT';",
       {{"E1", "R100", "1", "600", "240", ""},
        {"E1", "R100", "2", "600", "240", ""},
        {"E1", "R100", "3", "600", "240", ""}}},
      // Mode 2: the list is R100 alone.
      {"UPDATE PRT SET Cpt_Ret = 'R100', Agrup_CPT = '';", {{"E1", "R100", "1", "600", "240", ""}}},
      // Mode 3: each list concept.
      {"UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';",
       {{"E1", "A1", "1", "600", "240", ""},
        {"E1", "A2", "2", "600", "240", ""},
        {"E1", "A3", "3", "600", "240", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(kThreeConcepts);
    db.Exec(c.setup);
    for (const char* cpt : {"A1", "A2", "A3", "R100"}) {
      db.Exec(ConceptParams(cpt, {{"Frt:TpRtr", "DS"}}));
    }
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(NoveltyShort(db), c.nvn);
  }
}

// Numbering runs across employees; "Frt:NvAdicional" "S" (exact case) gives operation "2";
// "Frt:AfecACU" "s" adds the accumulation novelty (operation "5", concept Frt:CptAcu, the
// accumulation period filled) with the next number, and it takes the ordinary novelty's value.
TEST_P(ConceptRules, NumberingWithAdditionalAndAccumulationNovelties) {
  db().Exec(kBasePayroll);
  db().Exec(kMoreEmployees);
  db().Exec("DELETE FROM EMP WHERE EMPLEADO = 'E3';");
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"},
                                   {"Frt:NvAdicional", "S"},
                                   {"Frt:AfecACU", "s"},
                                   {"Frt:AnoAcu", "2024"},
                                   {"Frt:MesAcu", "06"},
                                   {"Frt:PerAcu", "2"},
                                   {"Frt:CptAcu", "A900"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  // E1 600 then E2 1200 (by surname), each ordinary then accumulation.
  EXPECT_EQ(NoveltyRows(db()),
            (RowList{{"E1", "R100", "1", "600", "240", "2", "Q", "1", "2024", "07", "1", "RT", "C3",
                      "2024-07-15", "2024-07-15", "", "", ""},
                     {"E1", "A900", "2", "600", "240", "5", "Q", "1", "2024", "07", "1", "RT", "C3",
                      "2024-07-15", "2024-07-15", "2024", "06", "2"},
                     {"E2", "R100", "3", "1200", "240", "2", "Q", "1", "2024", "07", "1", "RT",
                      "C3", "2024-07-15", "2024-07-15", "", "", ""},
                     {"E2", "A900", "4", "1200", "240", "5", "Q", "1", "2024", "07", "1", "RT",
                      "C3", "2024-07-15", "2024-07-15", "2024", "06", "2"}}));
  // The employee's codes ATRIB1..8 are copied into the novelty.
  EXPECT_EQ(db().Rows("SELECT ATRIB1, ATRIB2, ATRIB3, ATRIB4, ATRIB5, ATRIB6, ATRIB7, ATRIB8 "
                      "FROM NVN WHERE EMPLEADO = 'E1' ORDER BY ID"),
            (RowList{{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"},
                     {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}}));
  // The totals count four novelties: 600 + 600 + 1200 + 1200.
  EXPECT_NE(r.out.find("Novedades escritas: 4  Valor: 3,600  Horas: 960.00"), std::string::npos)
      << r.out;
}

// "Frt:NvAdicional" in lower case gives a blank operation; an accumulation parameter left blank
// suppresses the accumulation novelty.
TEST_P(ConceptRules, LowerCaseAdditionalAndIncompleteAccumulation) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"},
                                   {"Frt:NvAdicional", "s"},
                                   {"Frt:AfecACU", "S"},
                                   {"Frt:AnoAcu", "2024"},
                                   {"Frt:MesAcu", "06"},
                                   {"Frt:CptAcu", "A900"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"E1", "R100", "1", "600", "240", ""}}));
}

// A novelty that the database refuses: the message "Error <text> - <code>" on standard error and
// the run goes on, so every refused novelty is said in one pass (the refused novelty's number is
// used up: E3's is 3); but a run without all of its novelties is not posted: it takes back the
// others, ends with status 3 and says how many were refused and that nothing was written.
TEST_P(ConceptRules, RefusedNoveltyIsReportedAndTheRunGoesOn) {
  db().Exec(kBasePayroll);
  db().Exec(kMoreEmployees);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  db().RefuseInserts("NVN", "NEW.EMPLEADO = 'E2'", "rechazado");
  db().Exec(RunParams({{"Frt:Debug", "1"}}));
  RunResult r = RunPeriod(db());
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("^Error [^\n]*rechazado[^\n]* - -?[0-9]+\nNo se pudieron agregar 1 de "
                        "las 3 novedades de la corrida\nLa corrida se detuvo: no se escribió "
                        "ninguna novedad\n$")))
      << r.err;
  EXPECT_TRUE(NoveltyShort(db()).empty());
  EXPECT_EQ(r.out.find("Novedades escritas:"), std::string::npos) << r.out;
  // The refused employee's line is printed all the same, and E3 came after it.
  EXPECT_EQ(ReadLinesCsv(r.lines_csv).rows.size(), 3u);
  // The trace rows that explain the run stay.
  bool e3_traced = false;
  for (const std::string& line : TraceLines(db()))
    e3_traced |= line.find("E3") != std::string::npos;
  EXPECT_TRUE(e3_traced);
}

// Amounts round to whole units on their 15-significant-digit form, halves away from zero: "CW"
// with "Frt:Factor" 205 (0.205) totals 15 x 20 x 0.205 = 61.5, which binary reals compute as
// 61.49999999999999; it rounds to 62.
TEST_P(ConceptRules, RoundingOnFifteenSignificantDigits) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "CW"}, {"Frt:Factor", "205"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  auto recs = ReadLinesCsv(r.lines_csv).Records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["FCTBSC"], "0.205");
  EXPECT_EQ(recs[0]["VLRTTLCPT"], "62");
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"E1", "R100", "1", "62", "120", ""}}));
}

// Zero divisors give 0, never an infinity or a NaN. E1 without a previous salary (only the row
// of the change date): Ant = 0, Act = 120. Paid group PAG: 1500 with 0 hours.
//   A1 "PV": 120 x 1500 / 0 -> 0; total 0 does not exceed 1500 paid: skipped.
//   A2 "BV": paid hours 0, so the paid value per day is 0 -> 0; total 0: skipped (not ended,
//   something was paid).
//   A3 "DS": (120 - 0) x 30 = 3600, shown with SLRANT 0.
TEST_P(ConceptRules, ZeroDivisorsGiveZero) {
  db().Exec(kBasePayroll);
  db().Exec(kThreeConcepts);
  db().Exec(R"sql(
    DELETE FROM HSL WHERE F_AUMENTO < '2024-06-16';
    INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES
      ('E1', '2024', '1', '2024-06-01', '2024-07-01');
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('PAG', 'B001');
    INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES
      ('E1', 'Q', '1', 'B001', '2024-06-10', 1500, 0);
  )sql");
  db().Exec(ConceptParams("A1", {{"Frt:TpRtr", "PV"}, {"Frt:AgrPago", "PAG"}}) +
            ConceptParams("A2", {{"Frt:TpRtr", "BV"}, {"Frt:AgrPago", "PAG"}}) +
            ConceptParams("A3", {{"Frt:TpRtr", "DS"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  CsvTable csv = ReadLinesCsv(r.lines_csv);
  ASSERT_EQ(csv.rows.size(), 1u);
  EXPECT_EQ(csv.rows[0], (std::vector<std::string>{"E1", "Alba Ana", "A3", "Tercero", "1", "0",
                                                   "15", "120", "120", "0", "0", "3600", "3600"}));
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"E1", "A3", "1", "3600", "240", ""}}));
}

TAVIR_E2E_BACKENDS(ConceptRules);

}  // namespace
}  // namespace tavir::testing
