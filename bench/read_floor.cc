// The floor of a retroactive run: the least database work that reads every row the run needs and
// writes every novelty it writes, with no computation, report or trace. In one transaction it
// reads each payroll table whole in one statement (the per-employee tables ordered by employee, as
// the run's blocks read them), every column of every row, then adds the novelties of the run that
// was just measured again, by blocks as the run adds them (COPY on PostgreSQL, the prepared insert
// on SQLite), and commits them: a write is done when it is on disk, and on SQLite a transaction
// that is rolled back never writes its pages at all. So the database holds those novelties twice
// afterwards; the benchmark gives every measured run a fresh copy of the payroll. The benchmark
// divides the run's time by this one.
//
//   read_floor --db FILE|URI
//
// It prints "statements N rows N novelties N seconds S"; S is the time of the reads, the writes
// and the commit only, without opening the database and without fetching the novelties to write.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "outside/db/database.h"
#include "outside/db/records.h"
#include "outside/db/row_queue.h"
#include "outside/db/table.h"

namespace {

// The tables the run reads and their employee column ("" for the run-wide ones).
struct ReadTable {
  const char* name;
  const char* employee;
};
constexpr ReadTable kReadTables[] = {{"EMP", "EMPLEADO"}, {"HSL", "Empleado"}, {"ACU", "EMPLEADO"},
                                     {"VAC", "EMPLEADO"}, {"HVA", "EMPLEADO"}, {"EMR", "EMPLEADO"},
                                     {"OGR", "EMPLEADO"}, {"CAD", ""},         {"CPR", ""},
                                     {"CPT", ""},         {"PRT", ""},         {"TEV", ""},
                                     {"TNM", ""},         {"VLD", ""},         {"TAG", ""},
                                     {"NOM", ""},         {"VSV", ""},         {"VCP", ""}};

// Novelties per write, about what one block of employees of the run adds.
constexpr std::size_t kRowsPerWrite = 10000;

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"The database work of a retroactive run and nothing else", "read_floor"};
  std::string db_spec;
  cli.add_option("--db", db_spec, "SQLite file or postgresql:// URI")->required();
  CLI11_PARSE(cli, argc, argv);
  tavir::Status status;
  auto db = tavir::OpenDatabase(db_spec, false, status);
  if (!db) {
    std::cerr << status.text << '\n';
    return 1;
  }
  if (tavir::Status e = db->Begin(); !e.ok()) {
    std::cerr << e.text << '\n';
    return 1;
  }
  // The novelties to write again, fetched before the clock starts.
  tavir::Table<tavir::NvnRecord> nvn(*db);
  std::vector<tavir::NvnRecord> novelties;
  if (tavir::Status e = nvn.Send("SELECT * FROM NVN ORDER BY ID"); !e.ok()) {
    std::cerr << e.text << '\n';
    return 3;
  }
  for (tavir::StatusOr<bool> row = nvn.Next();; row = nvn.Next()) {
    if (!row.ok()) {
      std::cerr << row.status().text << '\n';
      return 3;
    }
    if (!*row) break;
    novelties.push_back(nvn.rec);
  }

  const auto start = std::chrono::steady_clock::now();
  long statements = 0, rows = 0;
  for (const ReadTable& t : kReadTables) {
    std::string sql = std::string("SELECT * FROM ") + t.name;
    if (*t.employee != '\0') sql += std::string(" ORDER BY ") + t.employee;
    std::unique_ptr<tavir::Cursor> cursor;
    if (tavir::Status e = db->QuerySmall(sql, {}, cursor); !e.ok()) {
      std::cerr << e.code << " " << e.text << " " << sql << '\n';
      return 3;
    }
    ++statements;
    while (cursor->Next()) {
      for (int c = 0, n = cursor->ColumnCount(); c < n; ++c) (void)cursor->Get(c);
      ++rows;
    }
  }
  tavir::RowQueue queue(*db);
  nvn.AddThrough(&queue);
  queue.Hold(true);
  bool refused = false;
  auto flush = [&] {
    queue.Flush([&](std::string_view, const tavir::Status& e) {
      std::cerr << e.code << " " << e.text << '\n';
      refused = true;
    });
  };
  for (std::size_t i = 0; i < novelties.size(); ++i) {
    nvn.rec = novelties[i];
    (void)nvn.Add();
    if ((i + 1) % kRowsPerWrite == 0) flush();
  }
  flush();
  if (refused) {
    (void)db->Rollback();
    return 3;
  }
  if (tavir::Status e = db->Commit(); !e.ok()) {
    std::cerr << e.text << '\n';
    return 3;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("statements %ld rows %ld novelties %zu seconds %.4f\n", statements, rows,
              novelties.size(), seconds);
  return 0;
}
