/*
 * Checks the payroll library's lookups, sums, date moves and SQL quoting against small tables of
 * cases with known answers. Tests that need data pass their INSERT statements to a fixture, which
 * fills a fresh database and then builds the library over it. Some rules answer through their
 * return value alone; others also take input from, or leave a row in, the table records shared
 * between the fixture and the library, so those tests set or clear the records before each call.
 * The quoting and the commercial dates are static and need no library object.
 */
#include "outside/payroll/payroll_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "outside/base/dates.h"
#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;
using testing::Read;

// The library over a fresh database with the rows of the test; built after the rows are in, as
// the run builds it at its start.
struct RulesFixture {
  // Declared first because the tables below are initialised from its db(); members are built in
  // this order and destroyed in reverse, so the database outlives the tables and the rules.
  DbFixture f;
  Table<EmpRecord> emp{f.db()};
  Table<HslRecord> hsl{f.db()};
  Table<TagRecord> tag{f.db()};
  // A pointer, so that construction can wait for the constructor's body, after the SQL has run.
  std::unique_ptr<PayrollRules> rules;

  explicit RulesFixture(const std::string& sql) {
    f.Exec(sql);
    rules = std::make_unique<PayrollRules>(f.db(), emp, hsl, tag);
    EXPECT_TRUE(rules->LoadConceptParameters().ok());
  }
};

std::int32_t Day(int y, int m, int d) { return ToDayNumber(y, m, d); }

TEST(PayrollRules, LeervsvReadsTheExactKeyOrTheDefault) {
  RulesFixture r(
      "INSERT INTO VSV (CLAVE, VALOR) VALUES ('Frt:Debug', 'S  '), ('FRT:DEBUG', 'N'),"
      " ('Frt:Blank', '   '), ('Frt:Empty', '');");
  struct Case {
    const char* key;
    const char* default_value;
    const char* value;
  };
  // Trailing blanks are dropped from the key asked for and from the stored value ('S  ' gives S),
  // but case counts: frt:debug finds neither of the two rows and gets its default. A stored value
  // that is blank or empty also yields the default, and Frt:Deb shows that a prefix is no match.
  const Case kCases[] = {
      {"Frt:Debug", "N", "S"},   {"Frt:Debug  ", "N", "S"}, {"FRT:DEBUG", "S", "N"},
      {"frt:debug", "0", "0"},   {"Frt:Blank", "N", "N"},   {"Frt:Empty", "0", "0"},
      {"Frt:Missing", "0", "0"}, {"Frt:Deb", "N", "N"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Read(r.rules->LEERVSV(c.key, 0, "Depuracion", "Alfanumerica", c.default_value)),
              c.value)
        << c.key;
  }
  // The four rows are those inserted above, so asking for a missing key did not store its default.
  EXPECT_EQ(r.f.One("SELECT COUNT(*) FROM VSV"), "4") << "LEERVSV writes nothing";
}

TEST(PayrollRules, VarcptgenMatchesConceptWithoutTrailingBlanksAndKeyExactly) {
  RulesFixture r(
      "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('001', 'Frt:TpRtr', 'V'),"
      " ('001', 'FRT:TPRTR', 'X'), ('002  ', 'Frt:TpRtr', 'T  '), ('003', 'Frt:Npag', '');");
  struct Case {
    const char* concepto;
    const char* key;
    const char* value;
  };
  // Concepts are compared as text: "1" is not "001", and a leading blank makes a difference where
  // a trailing one does not, on either side. There is no default here, so a missing row and an
  // empty value both give "".
  const Case kCases[] = {
      {"001", "Frt:TpRtr", "V"}, {"001 ", "Frt:TpRtr", "V"}, {"001", "FRT:TPRTR", "X"},
      {"001", "frt:tprtr", ""},  {"002", "Frt:TpRtr", "T"},  {"1", "Frt:TpRtr", ""},
      {" 001", "Frt:TpRtr", ""}, {"003", "Frt:Npag", ""},    {"004", "Frt:TpRtr", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(r.rules->VARCPTGEN(c.concepto, "No", "No", c.key, 0), c.value)
        << c.concepto << "|" << c.key;
  }
}

TEST(PayrollRules, FnsqlfmtQuotesAndDoublesQuotes) {
  struct Case {
    const char* text;
    const char* literal;
  };
  // Trailing blanks are dropped before quoting and leading ones kept. Two quotes become four, and
  // the enclosing pair makes six.
  const Case kCases[] = {
      {"abc", "'abc'"}, {"O'Brien  ", "'O''Brien'"},
      {"", "''"},       {"  a", "'  a'"},
      {"''", "''''''"}, {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
  };
  for (const Case& c : kCases) EXPECT_EQ(PayrollRules::FNSQLFMT(c.text), c.literal) << c.text;
}

TEST(PayrollRules, FnsqlfmtValuesCannotChangeAStatement) {
  DbFixture f;
  f.Exec("INSERT INTO EMP (EMPLEADO, APELLIDO) VALUES ('E1', 'Perez'), ('E2', 'Gomez');");
  // Put between plain quotes, the first value would turn the condition into APELLIDO = 'x' OR
  // '1'='1' and count both rows, and the last would find Perez. A count of 0 shows the whole value
  // was compared as one surname.
  const std::string hostile[] = {"x' OR '1'='1", "'; DROP TABLE EMP; --", "a\\' OR 1=1 --",
                                 "Perez' --"};
  for (const std::string& value : hostile) {
    EXPECT_EQ(f.One("SELECT COUNT(*) FROM EMP WHERE APELLIDO = " + PayrollRules::FNSQLFMT(value)),
              "0")
        << value;
  }
  f.Exec("INSERT INTO EMP (EMPLEADO, APELLIDO) VALUES ('E3', " +
         PayrollRules::FNSQLFMT("x' OR '1'='1") + ")");
  // The doubled quotes are undone when the statement is read, so the stored surname is the
  // original text; the blanks added here are dropped by FNSQLFMT and it still matches.
  EXPECT_EQ(f.One("SELECT EMPLEADO FROM EMP WHERE APELLIDO = " +
                  PayrollRules::FNSQLFMT("x' OR '1'='1  ")),
            "E3");
  // Two rows from the start and E3: the table is still there and nothing else was added.
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM EMP"), "3");
}

TEST(PayrollRules, OSalproSumsTheGroupsConceptsOverTheDays) {
  RulesFixture r(
      "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('G1', '001'), ('G1', '002'), ('G2', '003');"
      "INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES"
      " ('E1', 'N', 'Q', '001', '2024-01-01', 100, 10),"
      " ('E1', 'N', 'Q', '002', '2024-01-31', 50.5, 5.25),"
      " ('E1', 'N', 'Q', '003', '2024-01-15', 1000, 100),"   // another grouping
      " ('E1', 'N', 'Q', '001', '2023-12-31', 7, 1),"        // the day before
      " ('E1', 'N', 'Q', '001', '2024-02-01', 9, 1),"        // the day after
      " ('E2', 'N', 'Q', '001', '2024-01-10', 10000, 1),"    // another employee
      " ('E1', 'M', 'Q', '001', '2024-01-10', 20000, 1),"    // another payroll type
      " ('E1', 'N', 'X', '001', '2024-01-10', 30000, 1),"    // another class
      " ('E1', 'N', 'Q', '004', '2024-01-10', 40000, 1);");  // a concept in no grouping
  PayrollRules& p = *r.rules;
  const std::int32_t jan1 = Day(2024, 1, 1), jan31 = Day(2024, 1, 31);
  // The last argument chooses the column: 0 sums VALOR (100 + 50.5), 1 sums HORAS (10 + 5.25).
  // Both end days are included, as the rows on 1 and 31 January show.
  EXPECT_EQ(Read(p.O_SALPRO("G1  ", "E1", "N", "Q", jan1, jan31, 0)), 150.5);
  EXPECT_EQ(Read(p.O_SALPRO("G1", "E1  ", "N   ", "Q   ", jan1, jan31, 1)), 15.25);
  EXPECT_EQ(Read(p.O_SALPRO("G2", "E1", "N", "Q", jan1, jan31, 0)), 1000);
  EXPECT_EQ(Read(p.O_SALPRO("G1", "E1", "N", "Q", jan31, jan31, 0)), 50.5);
  EXPECT_EQ(Read(p.O_SALPRO("G1", "E1", "N", "Q", 0, Day(2023, 12, 31), 0)), 7);
  // A range whose end comes before its start holds no days and sums to 0, as do an unknown
  // grouping and an unknown employee below.
  EXPECT_EQ(Read(p.O_SALPRO("G1", "E1", "N", "Q", jan31, jan1, 0)), 0);
  EXPECT_EQ(Read(p.O_SALPRO("G9", "E1", "N", "Q", jan1, jan31, 0)), 0);
  EXPECT_EQ(Read(p.O_SALPRO("G1", "E9", "N", "Q", jan1, jan31, 0)), 0);
}

TEST(PayrollRules, OFchcomercialMovesByThirtyDayMonths) {
  struct Case {
    CivilDate from;
    std::int32_t days;
    const char* sign;
    CivilDate to;
  };
  // Days are counted in years of 360: going back 365 from 15 March 2001 is one year and five days,
  // which gives 10 March 2000. The 31st becomes the 30th even when moving 0 days, and the clamp to
  // a short month comes last.
  const Case kCases[] = {
      // The 31st counts as the 30th, so it lands where the 30th does.
      {{2001, 3, 31}, 30, "-", {2001, 2, 28}},
      {{2001, 3, 30}, 30, "-", {2001, 2, 28}},  // 30 February clamps to the month's last day
      {{2000, 3, 30}, 30, "-", {2000, 2, 29}},
      {{2001, 3, 15}, 30, "-", {2001, 2, 15}},
      {{2001, 3, 1}, 1, "-", {2001, 2, 28}},
      {{2001, 3, 31}, 0, "-", {2001, 3, 30}},
      {{2001, 1, 31}, 30, "-", {2000, 12, 30}},
      {{2001, 1, 1}, 1, "-", {2000, 12, 30}},
      {{2001, 3, 15}, 365, "-", {2000, 3, 10}},
      {{2001, 1, 31}, 30, "+", {2001, 2, 28}},
      {{2001, 1, 15}, 360, "+", {2002, 1, 15}},
      {{2001, 12, 30}, 1, "+", {2002, 1, 1}},
  };
  for (const Case& c : kCases) {
    std::int32_t got =
        PayrollRules::O_FCHCOMERCIAL(Day(c.from.year, c.from.month, c.from.day), c.days, c.sign);
    EXPECT_EQ(FormatDate(got), FormatDate(Day(c.to.year, c.to.month, c.to.day)))
        << FormatDate(Day(c.from.year, c.from.month, c.from.day)) << " " << c.sign << c.days;
  }
}

TEST(PayrollRules, OTbtagPicksTheFirstRowByLowerBound) {
  RulesFixture r(
      "INSERT INTO TAG (TABLA, TIPO_CTL, DESDE, HASTA, PORCENTAJE) VALUES"
      " ('ANT', 'A', 0, 5, 10), ('ANT', 'A', 5, 10, 20), ('ANT', 'A', 10, 0, 30),"
      " ('ANT', 'B', 0, 0, 99), ('ANT', 'A', 5, 8, 25), ('OTR', 'A', 0, 0, 1),"
      " ('NUL', 'A', NULL, NULL, 77);");
  const std::int32_t hire = Day(2000, 1, 1);
  struct Case {
    const char* table;
    const char* control;
    double years;
    double result;
    double percent;  // of the row left in the TAG record, when one applies
  };
  // The result is the years of service themselves; the table only decides which percentage is left
  // in the record. At 0 years or fewer no row is taken, although the row (0,5) would include 0.
  const Case kCases[] = {
      {"ANT", "A", 7, 7, 20},    // rows (5,10) and (5,8): the one added first
      {"ANT", "A", 5, 5, 20},    // DESDE <= y < HASTA
      {"ANT", "A", 4, 4, 10},    //
      {"ANT", "A", 12, 12, 30},  // HASTA 0: no upper bound
      {"ANT ", "A ", 12, 12, 30},
      {"ANT", "", 7, 7, 99},  // blank control: any, and (0, unbounded) comes first
      {"ANT", "C", 7, 0, 0},
      {"XXX", "A", 7, 0, 0},
      {"NUL", "A", 3, 3, 77},  // NULL bounds read as 0
      {"ANT", "A", 0, 0, 0},
      {"ANT", "A", -2, 0, 0},
  };
  for (const Case& c : kCases) {
    // Without this, a case that finds no row could show the percentage left by the one before it.
    r.tag.Clear();
    // Whole years of 365 days, matching the 365 passed below, so the division is exact: 7 * 365 =
    // 2555 days give 7, and EXPECT_EQ can compare doubles.
    std::int32_t last = hire + static_cast<std::int32_t>(c.years * 365);
    double got =
        Read(r.rules->O_TBTAG(c.table, c.control, last, hire, 0, hire, last, "X", 0, 365, 0));
    EXPECT_EQ(got, c.result) << c.table << "|" << c.control << " y=" << c.years;
    EXPECT_EQ(r.tag.rec.PORCENTAJE, c.percent) << c.table << "|" << c.control << " y=" << c.years;
  }
  // Fractions of a year count.
  double part = Read(r.rules->O_TBTAG("ANT", "A", hire + 100, hire, 0, 0, 0, "", 0, 365, 0));
  // 100 days are about 0.27 years, which falls in the row (0,5) and so leaves 10 per cent.
  EXPECT_DOUBLE_EQ(part, 100.0 / 365);
  EXPECT_EQ(r.tag.rec.PORCENTAJE, 10);
  // With 0 as the days in a year the result is 0 instead of a division by zero.
  EXPECT_EQ(Read(r.rules->O_TBTAG("ANT", "A", hire + 1000, hire, 0, 0, 0, "", 0, 0, 0)), 0);
}

TEST(PayrollRules, OCnshslTakesTheLatestSalaryRow) {
  RulesFixture r(
      "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E1', '2023-01-01', 100),"
      " ('E1', '2024-01-01', 200), ('E1', '2024-01-01', 250), ('E1', '2022-06-01', 50),"
      " ('E1', NULL, 1), ('E2', '2025-01-01', 999);");
  // O_CNSHSL takes no arguments: the employee is read from the shared EMP record and the row found
  // is left in the HSL record. The return value is 0 when a row was found and 1 when there was
  // none.
  r.emp.rec.EMPLEADO = "E1";
  r.hsl.Clear();
  EXPECT_EQ(Read(r.rules->O_CNSHSL()), 0);
  // The later date of E2 and the row of E1 without a date are both passed over.
  EXPECT_EQ(r.hsl.rec.SALARIO, 250) << "on a tie the row added last";
  EXPECT_EQ(r.hsl.rec.F_AUMENTO, Day(2024, 1, 1));

  r.emp.rec.EMPLEADO = "E3";
  // Cleared again so that the 0 expected below cannot be confused with the 250 left by E1.
  r.hsl.Clear();
  EXPECT_EQ(Read(r.rules->O_CNSHSL()), 1);
  EXPECT_EQ(r.hsl.rec.SALARIO, 0);
}

}  // namespace
}  // namespace tavir
