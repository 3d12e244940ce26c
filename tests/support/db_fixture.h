// A fresh SQLite payroll database for a test. DbFixture makes a private temporary folder, creates
// the database file in it, opens it and creates every payroll table (CreateTables); the folder
// goes with the fixture. Tests fill the tables with plain SQL and check results as strings:
//
//   tavir::testing::DbFixture f;
//   f.Exec("INSERT INTO EMP (EMPLEADO, APELLIDO) VALUES ('E1', 'Perez')");
//   EXPECT_EQ(f.One("SELECT APELLIDO FROM EMP"), "Perez");
//   EXPECT_EQ(f.Rows("SELECT EMPLEADO, F_CAMBIO FROM EMP"),
//             (tavir::testing::RowList{{"E1", "NULL"}}));
//
// Values read as text the way ValueText shows them: NULL as "NULL", numbers in FormatNumber's
// form (3.0 as "3"), texts as stored. A refused statement fails the current test (ADD_FAILURE)
// with the database's message and the SQL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outside/base/status_or.h"
#include "outside/db/database.h"

namespace tavir::testing {

using RowList = std::vector<std::vector<std::string>>;

// Fails the current test with the refusal's code and text.
void FailOnRefusal(const Status& refusal);

// The value of a table's read (a row, a row by key, a count); a refusal fails the current test
// (ADD_FAILURE, with the database's message) and reads as `T{}`, so that no check passes on it.
template <class T>
T Read(const StatusOr<T>& read) {
  if (read.ok()) return *read;
  FailOnRefusal(read.status());
  return T{};
}

// A value as the fixture shows it: "NULL", a number's shortest fixed form, or the text.
std::string ValueText(const Value& value);

class DbFixture {
 public:
  DbFixture();
  ~DbFixture();
  DbFixture(const DbFixture&) = delete;
  DbFixture& operator=(const DbFixture&) = delete;

  Database& db() { return *db_; }
  // The database file and the private folder that holds it (a place for other scratch files).
  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }

  // Runs SQL text of one or more statements.
  void Exec(const std::string& sql);
  // The first column of the first row; "" when there is no row.
  std::string One(const std::string& sql, std::vector<Value> params = {});
  // Every row, every column.
  RowList Rows(const std::string& sql, std::vector<Value> params = {});

  // A second connection to the same file (for lock and transaction tests).
  std::unique_ptr<Database> OpenAnother();

 private:
  std::string dir_;
  std::string path_;
  std::unique_ptr<Database> db_;
};

}  // namespace tavir::testing
