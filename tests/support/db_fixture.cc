/*
 * Builds a private SQLite file for one test and turns query results into strings. The constructor
 * makes the folder, opens the database and creates the tables in that order, giving up at the
 * first step that fails; One goes through Rows, which shows each value with ValueText. Refusals
 * are reported as test failures, and the helpers then return what they have.
 */
#include "support/db_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "outside/base/decimal.h"
#include "outside/db/postgres_database.h"
#include "outside/db/schema.h"
#include "outside/db/sqlite_database.h"

namespace tavir::testing {

std::string ValueText(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) return FormatNumber(*d);
  return "NULL";
}

void FailOnRefusal(const Status& refusal) {
  ADD_FAILURE() << "refused: " << refusal.code << " " << refusal.table << " " << refusal.text;
}

DbFixture::DbFixture() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavir-db-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real folder path
  // afterwards.
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return;
  }
  dir_ = pattern;
  path_ = dir_ + "/payroll.db";
  Status status;
  db_ = OpenSqlite(path_, true, status);
  if (!db_) {
    ADD_FAILURE() << status.text;
    return;
  }
  if (Status e = CreateTables(*db_); !e.ok())
    ADD_FAILURE() << "CreateTables: " << e.code << " " << e.text;
}

DbFixture::~DbFixture() {
  // The connection closes before its file is deleted; the error code keeps a failed removal from
  // throwing out of the destructor.
  db_.reset();
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

void DbFixture::Exec(const std::string& sql) {
  if (Status e = db_->ExecuteScript(sql); !e.ok())
    ADD_FAILURE() << e.code << " " << e.text << "\n" << sql;
}

std::string DbFixture::One(const std::string& sql, std::vector<Value> params) {
  RowList rows = Rows(sql, std::move(params));
  // A NULL reads as "NULL", so "" means no row or an empty text.
  if (rows.empty() || rows[0].empty()) return "";
  return rows[0][0];
}

RowList DbFixture::Rows(const std::string& sql, std::vector<Value> params) {
  RowList out;
  std::unique_ptr<Cursor> cursor;
  if (Status e = db_->Query(sql, params, cursor); !e.ok()) {
    ADD_FAILURE() << e.code << " " << e.text << "\n" << sql;
    return out;
  }
  while (cursor->Next()) {
    std::vector<std::string> row;
    for (int c = 0; c < cursor->ColumnCount(); ++c) row.push_back(ValueText(cursor->Get(c)));
    out.push_back(std::move(row));
  }
  // Next also returns false when a read fails midway; without this check a cut-off result would
  // pass for a complete one.
  if (Status e = cursor->error(); !e.ok()) ADD_FAILURE() << e.code << " " << e.text << "\n" << sql;
  return out;
}

std::unique_ptr<Database> DbFixture::OpenAnother() {
  Status status;
  auto other = OpenSqlite(path_, false, status);
  if (!other) ADD_FAILURE() << status.text;
  return other;
}

}  // namespace tavir::testing
