// End-to-end helpers: the real `tavir` binary run on a small fixture database of either backend.
//
//   E2eDb db(GetParam());            // "sqlite": a temp file; "postgresql": a fresh database on
//   TAVIR_NEED_SERVER(!db.skipped(), ...)  // the server of TAVIR_TEST_PG_URI (skip or CI failure)
//   db.Exec(kBaseFixture);           // the same INSERT texts work on both (dates 'YYYY-MM-DD')
//   RunResult r = RunPeriod(db, {});  // `tavir run` for the fixture's period, preview only
//   EXPECT_EQ(r.status, 0);
//   RowList nvn = NoveltyRows(db);   // NVN rows ordered by ID
//   CsvTable lines = ReadLinesCsv(r.lines_csv);
//
// The database is created with CreateTables and filled through the Database interface; a
// PostgreSQL database is dropped again when the E2eDb goes. Runs use the preview device, never
// print, stay quiet and write the detail lines to a CSV in a scratch folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/db/database.h"
#include "support/db_fixture.h"
#include "support/scratch.h"
#include "support/servers.h"

namespace tavir::testing {

// A fixture database of one backend.
class E2eDb {
 public:
  explicit E2eDb(const std::string& backend);
  ~E2eDb();
  E2eDb(const E2eDb&) = delete;
  E2eDb& operator=(const E2eDb&) = delete;

  // True when the backend cannot run here (PostgreSQL without TAVIR_TEST_PG_URI).
  bool skipped() const { return skipped_; }
  const std::string& backend() const { return backend_; }
  // What `tavir --db` takes: the SQLite file path or the database's URI.
  const std::string& uri() const { return uri_; }
  Database& db() { return *db_; }
  // A folder for scratch files of the test (CSV, preview pages, copies).
  const std::string& dir() const { return scratch_.path(); }

  // Runs SQL text of one or more statements; a refusal fails the test.
  void Exec(const std::string& sql);
  // Every row of a query, as DbFixture shows values.
  RowList Rows(const std::string& sql);
  // The first column of the first row, "" when none.
  std::string One(const std::string& sql);
  // A trigger that refuses each row added to `table` for which `when` holds (a condition on NEW,
  // "TRUE" for every row) with the database's error `message`, on either backend.
  void RefuseInserts(const std::string& table, const std::string& when, const std::string& message);
  // Makes one employee's salary history unreadable: HSL becomes a view of its rows (kept as
  // HSL_DATOS) whose date cannot be read for `employee`, so the read of that employee's rows is
  // refused on either backend.
  void BreakSalaryHistoryOf(const std::string& employee);
  // Makes every read of `table` refused, with or without rows: the table becomes a view of its
  // rows (kept as <table>_DATOS) whose condition the database cannot compute (an integer
  // overflow in SQLite, a raised exception in PostgreSQL). Its writes are not meant to work.
  void BreakReadsOf(const std::string& table);

 private:
  std::string backend_;
  bool skipped_ = false;
  ScratchDir scratch_;
  std::string uri_;
  std::string server_uri_;  // PostgreSQL: the server's own database, for CREATE/DROP
  std::string pg_name_;
  std::unique_ptr<Database> db_;
};

struct RunResult {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
  std::string lines_csv;    // path of the --lines-csv file of a RunPeriod
  std::string preview_dir;  // --preview-dir of a RunPeriod
};

// Runs the tavir binary with the arguments (no shell), stdin from /dev/null. With as_other_user
// the program runs as a user without rights of its own (nobody) when the tests run as root, so
// that file permissions hold for it; otherwise as the tests' own user. `env` ("NAME=value" each)
// is set for the program only.
RunResult RunTavir(const std::vector<std::string>& args, bool as_other_user = false,
                   const std::vector<std::string>& env = {});
// The same with `input` as its standard input (a file, not a terminal).
RunResult RunTavirWithInput(const std::vector<std::string>& args, const std::string& input,
                            bool as_other_user = false);

// `tavir run --db <db> --tipo Q --clase 1 --ano 2024 --mes 07 --prd 1 --device preview --no-print
// --quiet --preview-dir <scratch> --lines-csv <scratch>/lines-N.csv` plus `extra` (a --device
// there replaces the preview); `period` gives another type, class, year, month and period.
RunResult RunPeriod(E2eDb& db, const std::vector<std::string>& extra = {},
                    const std::vector<std::string>& period = {"Q", "1", "2024", "07", "1"});

// NVN rows ordered by ID: EMPLEADO, CONCEPTO, SECUENCIA, VALOR, HORAS, OPERACION, then
// TIPO_NOM, CLASE_NOM, ANO, MES, PRD, CODPRT, CODCPR, FECHA1, FECHA2, ANO_ACU, MES_ACU, PER_ACU.
// The messages without the notices of a wait ("Esperando ..."): on a loaded machine a statement
// may take more than a second, or a session that just ended may still hold its locks for a
// moment; either is said, and is no difference in the run.
std::string WithoutWaits(const std::string& err);

RowList NoveltyRows(E2eDb& db);
// The first six columns only (employee, concept, number, value, hours, operation).
RowList NoveltyShort(E2eDb& db);
// Trace lines (RRU.LINEA) in the order they were added.
std::vector<std::string> TraceLines(E2eDb& db);

// A CSV file read back: the header's names and the rows (RFC 4180 quoting undone).
struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // The rows as maps from column name to value.
  std::vector<std::map<std::string, std::string>> Records() const;
};
CsvTable ReadLinesCsv(const std::string& path);

using ParamList = std::vector<std::pair<std::string, std::string>>;
// INSERT statements of per-concept parameters (VCP) of one concept.
std::string ConceptParams(const std::string& concepto, const ParamList& params);
// INSERT statements of run parameters (VSV).
std::string RunParams(const ParamList& params);

// Base of the value-parameterized end-to-end suites: GetParam() is the backend; the PostgreSQL
// instance skips when TAVIR_TEST_PG_URI is not set (and fails under CI).
class E2eTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<E2eDb>(GetParam());
    TAVIR_NEED_SERVER(!db_->skipped(), "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
  }
  E2eDb& db() { return *db_; }
  std::unique_ptr<E2eDb> db_;
};

#define TAVIR_E2E_BACKENDS(suite)                                                      \
  INSTANTIATE_TEST_SUITE_P(Backends, suite, ::testing::Values("sqlite", "postgresql"), \
                           [](const auto& info) { return info.param; })

// The run's fixed payroll: type Q class 1 (8 hours a day, 30 days a month, 240 hours a period),
// concept R100 "Retroactivo Salario" (factor 1) named by PRT.Cpt_Ret, the retro window the
// periods 2024/06/1 (1-15 June) and 2024/06/2 (16-30 June), the current period 2024/07/1
// (1-15 July 2024, calendar code C3), PRT.CODNOV "RT". Employee E1 Alba Ana, hired 1 Jan 2020,
// salary 3000 from 1 Jan 2023 and 3600 from 16 June 2024 (F_CAMBIO 16 June 2024), ATRIB1..8
// "A1".."A8". No concept parameters, no run parameters.
extern const char kBasePayroll[];

}  // namespace tavir::testing
