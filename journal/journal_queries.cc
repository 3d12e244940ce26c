/*
 * Answers questions about past runs with SELECTs on the journal tables JRN and JLN, and counts
 * what a run still holds in NVN. FirstNumber runs a statement for a single figure; FirstWhole,
 * ReferredBy and the readers of held novelties are built on it. ListRuns collects run numbers
 * first and then loads each row through LoadRun, while LoadLines unpacks a run's stored blocks
 * into printed lines. The list readers append to the caller's vector or string without clearing
 * it.
 */
#include "journal/journal_queries.h"

#include <utility>

#include "outside/base/compressor.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "run/double_pay.h"

namespace tavir {
namespace {

// The first column of a statement's first row as a number, 0 without a row.
StatusOr<double> FirstNumber(Database& db, std::string_view sql, std::span<const Value> params) {
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, params, rows); !e.ok()) return e;
  // An aggregate such as MIN or SUM gives one row even when nothing matches, holding NULL, so for
  // those the result comes from ValueToReal and not from the 0 here.
  const double number = rows->Next() ? table_detail::ValueToReal(rows->Get(0)) : 0;
  // A failed fetch ends Next like a missing row does, so the error is asked for before the 0 can
  // pass as an answer.
  if (Status e = rows->error(); !e.ok()) return e;
  return number;
}

StatusOr<std::int64_t> FirstWhole(Database& db, std::string_view sql,
                                  std::span<const Value> params) {
  StatusOr<double> number = FirstNumber(db, sql, params);
  if (!number.ok()) return number.status();
  return static_cast<std::int64_t>(*number);
}

// The first run that refers to `id` with `action` (0 when none).
StatusOr<std::int64_t> ReferredBy(Database& db, const char* action, std::int64_t id) {
  // The values follow the order of the two placeholders: action first, then the run referred to.
  const std::vector<Value> params = {Value(std::string(action)), Value(id)};
  return FirstWhole(db, "SELECT MIN(ID) FROM JRN WHERE ACTION = ? AND REF_RUN = ?", params);
}

}  // namespace

Status ListRuns(Database& db, const RunListFilter& filter, std::vector<JournalRun>& runs) {
  // The condition that is always true lets each filter add its own " AND": tipo "Q" and ano "2024"
  // give "WHERE 1 = 1 AND TIPO_NOM = ? AND ANO = ?".
  std::string sql = "SELECT ID FROM JRN WHERE 1 = 1";
  std::vector<Value> params;
  const std::pair<const char*, const std::string*> fields[] = {
      {"TIPO_NOM", &filter.tipo}, {"CLASE_NOM", &filter.clase}, {"ANO", &filter.ano},
      {"MES", &filter.mes},       {"PRD", &filter.prd},         {"STATUS", &filter.status}};
  for (const auto& [column, value] : fields) {
    if (IsBlank(*value)) continue;
    // Only the fixed column names above enter the SQL text; the filter's values are bound, pushed
    // in the same order as their placeholders.
    sql += std::string(" AND ") + column + " = ?";
    params.emplace_back(RTrim(*value));
  }
  sql += " ORDER BY ID DESC";
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, params, rows); !e.ok()) return e;
  std::vector<std::int64_t> ids;
  // The limit is tested before Next, so no row past it is fetched, and a limit of 0 or less lists
  // nothing.
  while (static_cast<int>(ids.size()) < filter.limit && rows->Next()) {
    ids.push_back(table_detail::ValueToWhole(rows->Get(0)));
  }
  if (Status e = rows->error(); !e.ok()) return e;
  // The list's cursor is released before LoadRun sends its own statements on the same database.
  rows.reset();
  for (std::int64_t id : ids) {
    JournalRun run;
    StatusOr<bool> found = LoadRun(db, id, run);
    if (!found.ok()) return found.status();
    // A number whose row is no longer found is skipped, so the list can be shorter than the
    // numbers read.
    if (*found) runs.push_back(std::move(run));
  }
  return Status::Ok();
}

StatusOr<bool> LoadRun(Database& db, std::int64_t id, JournalRun& run) {
  Table<JrnRecord> jrn(db);
  if (Status e = jrn.Send("SELECT * FROM JRN WHERE ID = ?", std::vector<Value>{Value(id)});
      !e.ok()) {
    return e;
  }
  StatusOr<bool> row = jrn.Next();
  if (!row.ok() || !*row) return row;
  // The row is copied before the loop below calls Next again. That loop reads to the end so that a
  // late failure is still returned, in which case `run` is already filled in.
  run.id = id;
  run.rec = jrn.rec;
  while (row.ok() && *row) row = jrn.Next();
  if (!row.ok()) return row.status();
  return true;
}

Status LoadKnownRun(Database& db, std::int64_t id, JournalRun& run) {
  StatusOr<bool> found = LoadRun(db, id, run);
  if (!found.ok()) return found.status();
  if (!*found) {
    return Status::Failure("No hay una corrida " + std::to_string(id) +
                           " en el diario de corridas");
  }
  return Status::Ok();
}

bool LoadLines(Database& db, std::int64_t id, std::vector<PrintedLine>& lines) {
  Table<JlnRecord> jln(db);
  if (!jln.Send("SELECT * FROM JLN WHERE RUN = ? ORDER BY BLOCK", std::vector<Value>{Value(id)})
           .ok()) {
    return false;
  }
  // A block that cannot be unpacked makes the result false but the loop goes on to the next one,
  // whereas a refused read returns at once; on false, `lines` may hold part of the run.
  bool ok = true;
  std::string packed, text;
  for (StatusOr<bool> row = jln.Next();; row = jln.Next()) {
    if (!row.ok()) return false;
    if (!*row) break;
    // Each block is undone in the reverse order of its packing: base64 to compressed bytes, those
    // to text, the text to lines. The first step that fails skips the rest.
    if (!FromBase64(jln.rec.ZCSV, packed) || !Unzlib(packed, text) ||
        !ParseCompactLines(text, lines)) {
      ok = false;
    }
  }
  return ok;
}

bool LoadLinesCsv(Database& db, std::int64_t id, std::string& csv) {
  std::vector<PrintedLine> lines;
  // The lines are loaded into a local vector first, so `csv` is left untouched when they cannot be
  // read.
  if (!LoadLines(db, id, lines)) return false;
  for (const PrintedLine& l : lines) AppendPrintedLineRow(csv, l);
  return true;
}

StatusOr<std::int64_t> HeldNovelties(Database& db, std::int64_t id) {
  const std::vector<Value> by_run = {Value(id)};
  return FirstWhole(db, "SELECT COUNT(*)" + HeldNoveltiesFrom(db) + " WHERE j.ID = ?", by_run);
}

StatusOr<HeldTotals> HeldNoveltyTotals(Database& db, std::int64_t id) {
  const std::vector<Value> by_run = {Value(id)};
  // The three statements share this FROM and WHERE, so count, value and hours are taken over the
  // same choice of novelties; a refusal of one returns no partial totals.
  const std::string held = HeldNoveltiesFrom(db) + " WHERE j.ID = ?";
  StatusOr<std::int64_t> count = FirstWhole(db, "SELECT COUNT(*)" + held, by_run);
  if (!count.ok()) return count.status();
  StatusOr<double> value = FirstNumber(db, "SELECT SUM(n.VALOR)" + held, by_run);
  if (!value.ok()) return value.status();
  StatusOr<double> hours = FirstNumber(db, "SELECT SUM(n.HORAS)" + held, by_run);
  if (!hours.ok()) return hours.status();
  return HeldTotals{*count, *value, *hours};
}

StatusOr<std::int64_t> ReplacedBy(Database& db, std::int64_t id) {
  // A replacement is an ordinary run whose REF_RUN names the older one; a reversal differs from it
  // only in its ACTION.
  return ReferredBy(db, kActionRun, id);
}

StatusOr<std::int64_t> RevertedBy(Database& db, std::int64_t id) {
  return ReferredBy(db, kActionRevert, id);
}

}  // namespace tavir
