// One payroll table with its record buffer (records.h): a Table<> sends SQL to the table, reads
// result rows into its buffer, fetches by key, adds the buffer as a row and counts rows. Stored
// dates become day numbers on reading and back on writing; a NULL reads as blank or 0; texts are
// stored right-trimmed and cut to their width. Every operation that can fail returns its failure
// (a Status, or a StatusOr carrying what was read), naming the table; a table never throws, and
// "no such row" or "no more rows" is a value, never a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "outside/base/status.h"
#include "outside/base/status_or.h"
#include "outside/db/database.h"
#include "outside/db/records.h"
#include "outside/db/row_queue.h"
#include "outside/db/sql_statement.h"

namespace tavir {

// Reading and writing one column value; shared by every table.
namespace table_detail {
std::string ValueToText(const Value& v);
// The same, taking the text over from a value that is not needed afterwards.
std::string ValueToText(Value&& v);
// m = ValueToText(v), with m's own room where it suffices.
void AssignText(std::string& m, const Value& v);
double ValueToReal(const Value& v);
// A whole number; reals are truncated toward zero, texts read as their leading number.
std::int64_t ValueToWhole(const Value& v);
// Day number of a stored date value; a value that is not a date gives 0 and sets *bad.
std::int32_t ValueToDay(const Value& v, bool* bad);
Value TextToValue(const std::string& text, int width);
// The same into `slot`, reusing the room of a text it already holds.
void PutText(Value& slot, const std::string& text, int width);
Value DayToValue(std::int32_t day);
std::string UpperName(std::string_view name);
}  // namespace table_detail

// One payroll table with its record buffer.
template <class R>
class Table {
 public:
  explicit Table(Database& db) : db_(&db) {}

  R rec;  // the record buffer

  // Blanks texts, zeroes numbers and dates; the texts keep their room for the next values.
  void Clear() {
    Clearer clearer;
    R::Fields(clearer, rec);
  }

  // Sends a statement to the table; its rows are read with Next(). Error when refused; the error
  // names this table.
  Status Send(std::string_view sql, std::span<const Value> params = {}) {
    cursor_.reset();
    map_.clear();
    return Named(db_->Query(sql, params, cursor_));
  }
  // The same for a statement composed by a step (its values go as parameters).
  Status Send(const SqlStatement& statement) { return Send(statement.sql(), statement.values()); }

  // Takes rows that were read elsewhere (for example ahead, for a block of employees) as the
  // last statement's rows.
  void Take(std::unique_ptr<Cursor> rows) {
    cursor_ = std::move(rows);
    map_.clear();
  }

  // While `queue` holds, added rows are kept there and written with the queue's block.
  void AddThrough(RowQueue* queue) { queue_ = queue; }

  // Reads the next row of the last statement into the buffer: true when there was one, false
  // at the end. A row the database cannot read (a damaged file, a failing expression) is not the
  // end of the rows but a failure naming this table, so that a run never completes on part of
  // its employees.
  StatusOr<bool> Next() {
    if (!cursor_) return false;
    if (!cursor_->Next()) {
      Status e = cursor_->error();
      cursor_.reset();
      if (!e.ok()) return Named(std::move(e));
      return false;
    }
    if (map_.empty()) {
      // Rows of the statement mapped last time have the same columns.
      const std::uint64_t shape = cursor_->Shape();
      if (shape != 0 && shape == mapped_shape_) {
        map_ = mapped_;
      } else {
        BuildMap();
        mapped_shape_ = shape;
        mapped_ = map_;
      }
    }
    Clear();
    Reader reader{this, 0};
    R::Fields(reader, rec);
    return true;
  }

  // Fetches the row whose key columns equal the buffer's key fields into the buffer: true when
  // there is one, false when there is none; a refusal naming this table when the database
  // refuses the statement or its row.
  StatusOr<bool> FetchByKey() {
    std::vector<Value> params;
    params.reserve(R::kKey.size());
    KeyCollector kc{&params};
    R::Fields(kc, rec);
    // The statement text depends on the table only: built once.
    static const std::string sql = [] {
      std::string text = std::string("SELECT * FROM ") + R::kTable;
      for (std::size_t i = 0; i < R::kKey.size(); ++i) {
        text += i == 0 ? " WHERE " : " AND ";
        text += R::kKey[i];
        text += " = ?";
      }
      return text;
    }();
    std::unique_ptr<Cursor> rows;
    if (Status e = db_->QuerySmall(sql, params, rows); !e.ok()) return Named(std::move(e));
    std::swap(rows, cursor_);
    auto saved_map = std::move(map_);
    map_.clear();
    StatusOr<bool> found = Next();
    cursor_ = std::move(rows);
    map_ = std::move(saved_map);
    return found;
  }

  // Adds the buffer as a new row. Error when refused; the error names this table.
  Status Add() {
    // The values are put into the same vector row after row, so its texts keep their room.
    Values(rec, add_params_);
    if (queue_ != nullptr && queue_->holding()) {
      queue_->Add(R::kTable, Columns(), InsertSql(), add_params_);
      return {};
    }
    return Named(db_->Execute(InsertSql(), add_params_));
  }

  // The values Add sends for `r`, one per column in order, into `row` (its texts keep their
  // room). A row may be made so on another thread and added with AddValues.
  static void Values(const R& r, std::vector<Value>& row) {
    row.resize(kColumns);
    Writer w{&row, nullptr, nullptr, nullptr};
    R::Fields(w, r);
  }
  // Adds a row of values as Values makes them; as Add does. A row kept for the queue's block is
  // taken over: `row` is left with values of no further use.
  Status AddValues(std::span<Value> row) {
    if (queue_ != nullptr && queue_->holding()) {
      queue_->Take(R::kTable, Columns(), InsertSql(), row);
      return {};
    }
    return Named(db_->Execute(InsertSql(), row));
  }
  // The column names in the order of the values.
  static const std::vector<std::string>& Columns() {
    static const std::vector<std::string> columns = [] {
      std::vector<Value> unused;
      std::vector<std::string> names;
      Writer w{&unused, nullptr, nullptr, &names};
      R r{};
      R::Fields(w, r);
      return names;
    }();
    return columns;
  }

  // Writes the buffer over the row whose surrogate key ID is `id` (tables with an ID only). Error
  // when refused.
  Status UpdateById(std::int64_t id) {
    static_assert(HasSurrogateId<R>());
    static const std::string sql = [] {
      const std::string cols = ColumnsAndMarks().first;
      // "A, B" becomes "A = ?, B = ?".
      std::string sets;
      std::size_t from = 0;
      while (from <= cols.size()) {
        std::size_t comma = cols.find(", ", from);
        if (comma == std::string::npos) comma = cols.size();
        if (!sets.empty()) sets += ", ";
        sets += cols.substr(from, comma - from) + " = ?";
        from = comma + 2;
      }
      return std::string("UPDATE ") + R::kTable + " SET " + sets + " WHERE ID = ?";
    }();
    std::vector<Value> params;
    Writer w{&params, nullptr, nullptr, nullptr};
    R::Fields(w, rec);
    params.emplace_back(id);
    return Named(db_->Execute(sql, params));
  }

  // Number of rows of the table; a refusal naming this table when it cannot be counted.
  StatusOr<long> Records() {
    std::unique_ptr<Cursor> rows;
    if (Status e = db_->QuerySmall(std::string("SELECT COUNT(*) FROM ") + R::kTable, {}, rows);
        !e.ok()) {
      return Named(std::move(e));
    }
    if (!rows->Next()) {
      if (Status e = rows->error(); !e.ok()) return Named(std::move(e));
      return 0L;
    }
    return static_cast<long>(table_detail::ValueToReal(rows->Get(0)));
  }

  // Column names of stored dates that did not hold a date since the table was created.
  const std::vector<std::string>& bad_dates() const { return bad_dates_; }
  // Forgets those names (a worker thread's tables, employee after employee).
  void ForgetBadDates() { bad_dates_.clear(); }
  // Adds names that another table of the same kind gave in bad_dates(), each once, in order.
  void AddBadDates(std::span<const std::string> names) {
    for (const std::string& name : names) NoteFullName(name);
  }

  Database& db() { return *db_; }

 private:
  // The record's column list ("A, B") and as many marks ("?, ?"), in field order.
  static std::pair<std::string, std::string> ColumnsAndMarks() {
    std::vector<Value> unused;
    std::string cols, marks;
    Writer w{&unused, &cols, &marks, nullptr};
    R r{};
    R::Fields(w, r);
    return {cols, marks};
  }

  struct Clearer {
    void Text(const char*, std::string& m, int) { m.clear(); }
    void Date(const char*, std::int32_t& m) { m = 0; }
    void Real(const char*, double& m) { m = 0; }
    void Whole(const char*, std::int64_t& m) { m = 0; }
  };
  struct Reader {
    Table* t;
    int index;
    int Col() { return t->map_[index++]; }
    void Text(const char*, std::string& m, int) {
      int c = Col();
      if (c >= 0) table_detail::AssignText(m, t->cursor_->Ref(c));
    }
    void Date(const char* name, std::int32_t& m) {
      int c = Col();
      if (c < 0) return;
      bool bad = false;
      m = table_detail::ValueToDay(t->cursor_->Ref(c), &bad);
      if (bad) t->NoteBadDate(name);
    }
    void Real(const char*, double& m) {
      int c = Col();
      if (c >= 0) m = table_detail::ValueToReal(t->cursor_->Ref(c));
    }
    void Whole(const char*, std::int64_t& m) {
      int c = Col();
      if (c >= 0) m = table_detail::ValueToWhole(t->cursor_->Ref(c));
    }
  };
  struct Mapper {
    Table* t;
    const std::vector<std::string>* columns;  // the cursor's column names, upper case
    void Add(const char* name) {
      const std::string want = table_detail::UpperName(name);
      int found = -1;
      for (std::size_t c = 0; c < columns->size(); ++c) {
        if ((*columns)[c] == want) {
          found = static_cast<int>(c);
          break;
        }
      }
      t->map_.push_back(found);
    }
    void Text(const char* n, const std::string&, int) { Add(n); }
    void Date(const char* n, const std::int32_t&) { Add(n); }
    void Real(const char* n, const double&) { Add(n); }
    void Whole(const char* n, const std::int64_t&) { Add(n); }
  };
  struct KeyCollector {
    std::vector<Value>* out;
    bool IsKey(const char* name) {
      for (const char* k : R::kKey)
        if (std::string_view(k) == name) return true;
      return false;
    }
    void Text(const char* n, const std::string& m, int width) {
      if (IsKey(n)) out->push_back(table_detail::TextToValue(m, width));
    }
    void Date(const char* n, const std::int32_t& m) {
      if (IsKey(n)) out->push_back(table_detail::DayToValue(m));
    }
    void Real(const char* n, const double& m) {
      if (IsKey(n)) out->push_back(m);
    }
    void Whole(const char* n, const std::int64_t& m) {
      if (IsKey(n)) out->push_back(m);
    }
  };
  // Puts the record's values into params, one slot per column in order (growing it when it is
  // short); with cols and marks it also lists the column names and their "?" marks, with names
  // the column names alone.
  struct Writer {
    std::vector<Value>* params;
    std::string* cols;
    std::string* marks;
    std::vector<std::string>* names;
    std::size_t next = 0;
    void Col(const char* n) {
      if (names != nullptr) names->emplace_back(n);
      if (cols == nullptr) return;
      if (!cols->empty()) *cols += ", ", *marks += ", ";
      *cols += n;
      *marks += "?";
    }
    Value& Slot() {
      if (next == params->size()) params->emplace_back();
      return (*params)[next++];
    }
    void Text(const char* n, const std::string& m, int width) {
      Col(n);
      table_detail::PutText(Slot(), m, width);
    }
    void Date(const char* n, const std::int32_t& m) {
      Col(n);
      Slot() = table_detail::DayToValue(m);
    }
    void Real(const char* n, const double& m) {
      Col(n);
      Slot() = m;
    }
    void Whole(const char* n, const std::int64_t& m) {
      Col(n);
      Slot() = m;
    }
  };

  static Status Named(Status e) {
    if (!e.ok()) e.table = R::kTable;
    return e;
  }

  void BuildMap() {
    std::vector<std::string> columns;
    for (int c = 0; c < cursor_->ColumnCount(); ++c) {
      columns.push_back(table_detail::UpperName(cursor_->ColumnName(c)));
    }
    Mapper m{this, &columns};
    R::Fields(m, rec);
  }
  void NoteBadDate(const char* name) { NoteFullName(std::string(R::kTable) + "." + name); }
  void NoteFullName(const std::string& full) {
    for (const auto& b : bad_dates_)
      if (b == full) return;
    bad_dates_.push_back(full);
  }
  // The statement Add sends; it depends on the table only: built once.
  static const std::string& InsertSql() {
    static const std::string sql = [] {
      const auto [cols, marks] = ColumnsAndMarks();
      return std::string("INSERT INTO ") + R::kTable + " (" + cols + ") VALUES (" + marks + ")";
    }();
    return sql;
  }

  // Number of columns of the record (fields the visitors see).
  struct Counter {
    std::size_t n = 0;
    void Text(const char*, const std::string&, int) { ++n; }
    void Date(const char*, const std::int32_t&) { ++n; }
    void Real(const char*, const double&) { ++n; }
    void Whole(const char*, const std::int64_t&) { ++n; }
  };
  static inline const std::size_t kColumns = [] {
    Counter c;
    R r{};
    R::Fields(c, r);
    return c.n;
  }();

  Database* db_;
  std::unique_ptr<Cursor> cursor_;
  std::vector<int> map_;
  std::vector<std::string> bad_dates_;
  std::vector<Value> add_params_;
  RowQueue* queue_ = nullptr;
  std::uint64_t mapped_shape_ = 0;  // the cursor shape mapped_ was worked out for
  std::vector<int> mapped_;
};

}  // namespace tavir
