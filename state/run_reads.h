// The run's reads of its payroll tables: a statement, a row or a key fetch that the database
// refuses stops the run as the procedure's refused statements do (StopOnRefusal: the refusal's
// code, the table, the database's text), so that a refused read is never taken for "no rows" or
// "no such row". Outside a run, callers look at the tables' own results instead.
#pragma once

#include "outside/base/status_or.h"
#include "outside/base/stop.h"
#include "outside/db/table.h"

namespace tavir {

// The table's next row into its buffer; false at the end of the rows.
template <class R>
bool NextRow(Table<R>& table) {
  StatusOr<bool> row = table.Next();
  if (!row.ok()) StopOnRefusal(row.status(), R::kTable);
  return *row;
}

// The row of the buffer's key into the buffer; false when there is none.
template <class R>
bool FetchRow(Table<R>& table) {
  StatusOr<bool> row = table.FetchByKey();
  if (!row.ok()) StopOnRefusal(row.status(), R::kTable);
  return *row;
}

// The table's number of rows.
template <class R>
long CountRows(Table<R>& table) {
  StatusOr<long> count = table.Records();
  if (!count.ok()) StopOnRefusal(count.status(), R::kTable);
  return *count;
}

// The value of a read the run made, or the run stopped on its refusal (the message naming
// `table` when one is given; the stop names the refusal's own table either way).
template <class T>
T ValueOrStop(StatusOr<T> read, std::string_view table = {}) {
  if (!read.ok()) StopOnRefusal(read.status(), table);
  return std::move(read).value();
}

}  // namespace tavir
