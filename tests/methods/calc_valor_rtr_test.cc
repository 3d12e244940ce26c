// Every type code of the retroactive value ("Frt:TpRtr"), through the real binary: the detail line
// of the CSV and the novelty. Each code runs in concept-grouping mode (mode 3) with three concepts
// that differ only in how the code is written: C1 exactly, C2 in lower case, C3 with a trailing
// blank; all three must give the same figures, and each novelty carries its own list concept.
//
// Shared figures (worked by hand from the base payroll):
//   old salary 3000 / (30 days x 8 h) = 12.5 an hour, Ant = 12.5 x 8 = 100 a day
//   new salary 3600 / 240 = 15 an hour, Act = 120 a day; Hd = 8
//   window 1-30 June 2024 (report range), change 16 June: DA = 15 (1..15), DD = 15 (16..30)
//   vacation types V, VU, VN, BV: the VAC row 1 June - return 1 July gives the span 1-30 June,
//   so DA and DD are the same 15 and 15
//   "paid" cases: group PAG holds B001, ACU 10 June 2024 value 1500, hours 100; payment window
//   18 May - 16 June (30 days back from the change date) holds it: Pag = 1500, HPag = 100
//   seniority (T, TN): table ANT row 4 <= y < 5 at 10 %; y = (30 June 2024 - 1 Jan 2020) / 365
//   = 1642 / 365 = 4.4986; FRT:FctInt empty -> 100
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

struct TypeCase {
  const char* code;
  bool paid;        // Frt:AgrPago = PAG
  ParamList extra;  // further parameters of each of the three concepts
  // Expected line: FCTBSC, HORANTCPT, HORACTCPT, HORPGDCPT, VLRPGDCPT, VLRTTLCPT, VLRRETCPT.
  std::vector<std::string> line;
  std::string hours;  // novelty hours (HORANT + HORACT, to hundredths)
};

const TypeCase kTypeCases[] = {
    // V: HORANT 15x8, HORACT 15x8, total (15x100 + 15x120) x 1 = 3300, less paid 1500 = 1800.
    {"V", true, {}, {"1", "120", "120", "100", "1500", "3300", "1800"}, "240"},
    // VU: HORACT 120, total (120-100) x 15 = 300; no other base group, nothing paid.
    {"VU", false, {}, {"1", "0", "120", "0", "0", "300", "300"}, "120"},
    // VN: paid hours 100, paid value 100 x 12.5 x 1 = 1250; total 3300; adjustment 2050.
    {"VN", true, {}, {"1", "120", "120", "100", "1250", "3300", "2050"}, "240"},
    // H: HORACT = Frt:FactDiasPag 1500/100 = 15; total (120-100) x 1 = 20; day factor 15/30
    // halves it: 10.
    {"H", false, {{"Frt:FactDiasPag", "1500"}}, {"1", "0", "15", "0", "0", "20", "10"}, "15"},
    // P: Frt:FactorPgd 10/100 = 0.1; HORACT 0.1; total 1500 x 0.1 + 1500 = 1650; less 1500 = 150.
    {"P", true, {{"Frt:FactorPgd", "10"}}, {"1", "0", "0.1", "100", "1500", "1650", "150"}, "0.1"},
    // T: 10/100 x (15x100 + 15x120) x 100/100 x 1 = 330.
    {"T", false, {{"FRT:TablaAntg", "ANT"}}, {"1", "120", "120", "0", "0", "330", "330"}, "240"},
    // TN: HORACT 10/100 = 0.1, paid 0; total 0.1 x 20 x 30 x 1 x 1 = 60.
    {"TN", false, {{"FRT:TablaAntg", "ANT"}}, {"1", "0", "0.1", "0", "0", "60", "60"}, "0.1"},
    // DS: increase over all days: 20 x 30 = 600.
    {"DS", false, {}, {"1", "120", "120", "0", "0", "600", "600"}, "240"},
    // DD: increase over the days before: 20 x 15 = 300; HORACT 0.
    {"DD", false, {}, {"1", "120", "0", "0", "0", "300", "300"}, "120"},
    // DF: as V but on the report range, no vacation needed: 3300 - 1500 = 1800.
    {"DF", true, {}, {"1", "120", "120", "100", "1500", "3300", "1800"}, "240"},
    // HE: Frt:Factor 20000/1000 = 20; total 1500 x 20 / 10 = 3000; less 1500 = 1500; no hours.
    {"HE", true, {{"Frt:Factor", "20000"}}, {"20", "0", "0", "100", "1500", "3000", "1500"}, "0"},
    // PV: 120 x 1500 / 100 x 1 = 1800; less 1500 = 300.
    {"PV", true, {}, {"1", "0", "0", "100", "1500", "1800", "300"}, "0"},
    // BV: paid becomes 1500 / (100/8) x 15 x 1 = 1800; total 120 x 1800 / 100 = 2160; 360.
    {"BV", true, {}, {"1", "0", "0", "100", "1800", "2160", "360"}, "0"},
    // CW: 15 x (120-100) x 1 = 300; HORACT 15 x 8.
    {"CW", false, {}, {"1", "0", "120", "0", "0", "300", "300"}, "120"},
    // Unknown code ZZ (last row): Frt:Factor 2000 -> 2; HORACT = HPag 100;
    // total 100/8 x 120 x 2 = 3000; less 1500 = 1500.
    {"ZZ", true, {{"Frt:Factor", "2000"}}, {"2", "0", "100", "100", "1500", "3000", "1500"}, "100"},
};

std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class RetroTypes : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(RetroTypes, EachCodeInEveryWritingGivesItsFigures) {
  const auto& [backend, index] = GetParam();
  const TypeCase& c = kTypeCases[index];
  E2eDb db(backend);
  TAVIR_NEED_SERVER(!db.skipped(), "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
  db.Exec(kBasePayroll);
  db.Exec(R"sql(
    UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
    INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES
      ('C1', 'Tipo exacto', 1), ('C2', 'Tipo minusculas', 1), ('C3', 'Tipo con blanco', 1);
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'C3'), ('GRT', 'C1'), ('GRT', 'C2'),
      ('PAG', 'B001');
    INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES
      ('E1', '2024', '1', '2024-06-01', '2024-07-01');
    INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES
      ('E1', 'Q', '1', 'B001', '2024-06-10', 1500, 100);
    INSERT INTO TAG (TABLA, TIPO_CTL, DESDE, HASTA, PORCENTAJE) VALUES ('ANT', '', 4, 5, 10);
  )sql");
  const std::string writings[] = {c.code, LowerCase(c.code), std::string(c.code) + " "};
  const char* concepts[] = {"C1", "C2", "C3"};
  for (int i = 0; i < 3; ++i) {
    ParamList params = {{"Frt:TpRtr", writings[i]}};
    if (c.paid) params.push_back({"Frt:AgrPago", "PAG"});
    params.insert(params.end(), c.extra.begin(), c.extra.end());
    db.Exec(ConceptParams(concepts[i], params));
  }

  RunResult r = RunPeriod(db);
  ASSERT_EQ(r.status, 0) << r.err;
  CsvTable csv = ReadLinesCsv(r.lines_csv);
  const char* descriptions[] = {"Tipo exacto", "Tipo minusculas", "Tipo con blanco"};
  ASSERT_EQ(csv.rows.size(), 3u) << "code " << c.code;
  RowList expected_nvn;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> want = {"E1",      "Alba Ana", concepts[i], descriptions[i],
                                     c.line[0], "12.5",     "15"};
    want.insert(want.end(), c.line.begin() + 1, c.line.end());
    EXPECT_EQ(csv.rows[i], want) << "code " << c.code << " written '" << writings[i] << "'";
    expected_nvn.push_back({"E1", concepts[i], std::to_string(i + 1), c.line[6], c.hours, ""});
  }
  EXPECT_EQ(NoveltyShort(db), expected_nvn) << "code " << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RetroTypes,
    ::testing::Combine(::testing::Values("sqlite", "postgresql"),
                       ::testing::Range(0, static_cast<int>(std::size(kTypeCases)))),
    [](const auto& info) {
      return std::get<0>(info.param) + "_" + kTypeCases[std::get<1>(info.param)].code;
    });

}  // namespace
}  // namespace tavir::testing
