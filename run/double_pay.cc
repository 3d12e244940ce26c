/*
 * Finds earlier runs that already generated novelties for the employees and concepts of a posting
 * scope, words the message about them, and takes back what NVN still holds. FindEarlierPay picks
 * candidate runs from JRN, counts what each still holds, and derives the paid part from the
 * recorded postings and take-backs. Its result, newest run first, is the input of HoldMessage,
 * HeldWhere and TakeBackHeld. The SQL is joined from fragments that share the aliases j, v and n,
 * and each fragment's values must enter the parameter vector in the order of its question marks.
 * The first failing Status is returned at once.
 */
#include "run/double_pay.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "outside/base/dates.h"
#include "outside/base/number_style.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "run/journal_rows.h"
#include "run/novelty_record.h"

namespace tavir {
namespace {

// Employee codes looked up by their view, without a copy.
struct TextHash {
  using is_transparent = void;
  // The set's find accepts a string_view only because both this hash and std::equal_to<> are
  // transparent; the standard guarantees that a string and its view hash alike.
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using EmployeeSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// A window that is not known on either side counts as overlapping, so such a run stays a
// candidate.
bool Overlaps(const JrnRecord& run, const PostingScope& scope) {
  return WindowsOverlap(run.FCHINI, run.FCHFNL, scope.window_first, scope.window_last);
}

bool SamePeriod(const JrnRecord& run, const PostingScope& scope) {
  return SameText(run.TIPO_NOM, scope.tipo) && SameText(run.CLASE_NOM, scope.clase) &&
         SameText(run.ANO, scope.ano) && SameText(run.MES, scope.mes) &&
         SameText(run.PRD, scope.prd);
}

// " AND n.CONCEPTO IN (?, ...) AND n.EMPLEADO IN (...)", with its values.
std::string ScopeFilter(const PostingScope& scope, std::vector<Value>& params) {
  // The concept list must not be empty, or the text would read "IN ()"; FindEarlierPay returns
  // before it gets here in that case.
  std::string where = " AND n.CONCEPTO IN (";
  for (std::size_t i = 0; i < scope.concepts.size(); ++i) {
    where += i == 0 ? "?" : ", ?";
    params.emplace_back(scope.concepts[i]);
  }
  where += ")";
  if (!scope.employees_sql.empty()) {
    where += " AND n.EMPLEADO IN (" + scope.employees_sql + ")";
    // The subquery brings its own question marks, so its values go in here, after the concepts and
    // before the ID bound.
    params.insert(params.end(), scope.employees_params.begin(), scope.employees_params.end());
  }
  // A negative last_id means no bound; 0 is a real bound.
  if (scope.last_id >= 0) {
    where += " AND n.ID <= ?";
    params.emplace_back(scope.last_id);
  }
  return where;
}

// The completed runs other than the scope's own that may count: of its period or over an
// overlapping window, newest first, with the fields that name them.
Status Candidates(Database& db, const PostingScope& scope, std::vector<EarlierPay>& out) {
  const Value params[] = {Value(std::string(kActionRun)), Value(std::string(kRunCompleted)),
                          Value(std::string(kRunPending)), Value(scope.run)};
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(
          "SELECT ID, TIPO_NOM, CLASE_NOM, ANO, MES, PRD, FCHINI, FCHFNL, STARTED, STATUS FROM JRN"
          " WHERE ACTION = ? AND STATUS IN (?, ?) AND ID <> ? ORDER BY ID DESC",
          params, rows);
      !e.ok()) {
    return e;
  }
  while (rows->Next()) {
    EarlierPay run;
    run.id = table_detail::ValueToWhole(rows->Get(0));
    JrnRecord& r = run.rec;
    // Columns 0, 6 and 7 are left out because they hold the run's number and the window's days,
    // which are read as numbers. Trimming comes before the comparison with kRunPending below,
    // which trailing blanks would make fail.
    for (auto [column, field] : {std::pair{1, &r.TIPO_NOM},
                                 {2, &r.CLASE_NOM},
                                 {3, &r.ANO},
                                 {4, &r.MES},
                                 {5, &r.PRD},
                                 {8, &r.STARTED},
                                 {9, &r.STATUS}}) {
      *field = RTrim(table_detail::ValueToText(rows->Get(column)));
    }
    run.pending = r.STATUS == kRunPending;
    r.FCHINI = table_detail::ValueToDay(rows->Get(6), nullptr);
    r.FCHFNL = table_detail::ValueToDay(rows->Get(7), nullptr);
    // Either test is enough: a run of another period counts when its window overlaps, and a run of
    // the same period counts even when the windows are apart.
    if (SamePeriod(r, scope) || Overlaps(r, scope)) out.push_back(std::move(run));
  }
  return rows->error();
}

// How many novelties of each earlier run are still in NVN for the scope.
Status HeldCounts(Database& db, const PostingScope& scope,
                  std::map<std::int64_t, std::int64_t>& held) {
  std::vector<Value> params = {Value(std::string(kActionRun)), Value(std::string(kRunCompleted)),
                               Value(scope.run)};
  const std::string sql = "SELECT j.ID, COUNT(*)" + HeldNoveltiesFrom(db) +
                          " WHERE j.ACTION = ? AND j.STATUS = ? AND j.ID <> ?" +
                          ScopeFilter(scope, params) + " GROUP BY j.ID";
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, params, rows); !e.ok()) return e;
  while (rows->Next()) {
    held[table_detail::ValueToWhole(rows->Get(0))] = table_detail::ValueToWhole(rows->Get(1));
  }
  if (Status e = rows->error(); !e.ok()) return e;
  rows.reset();
  // A run pending approval holds the novelties it keeps in the journal.
  PostingScope pending_scope = scope;
  // In the next query n is JPN, not NVN, so a bound on NVN's IDs must not be applied to it.
  pending_scope.last_id = -1;
  std::vector<Value> pending_params = {Value(std::string(kRunPending)), Value(scope.run)};
  const std::string pending_sql =
      "SELECT j.ID, COUNT(*) FROM JRN j JOIN JPN n ON n.RUN = j.ID WHERE j.STATUS = ? AND "
      "j.ID <> ?" +
      ScopeFilter(pending_scope, pending_params) + " GROUP BY j.ID";
  if (Status e = db.Query(pending_sql, pending_params, rows); !e.ok()) return e;
  while (rows->Next()) {
    held[table_detail::ValueToWhole(rows->Get(0))] = table_detail::ValueToWhole(rows->Get(1));
  }
  return rows->error();
}

// Runs the scope's employee query once, so that the recorded novelties can be matched in memory
// instead of by a query for each.
Status SelectedEmployees(Database& db, const PostingScope& scope, EmployeeSet& employees) {
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(scope.employees_sql, scope.employees_params, rows); !e.ok()) return e;
  while (rows->Next()) employees.insert(RTrim(table_detail::ValueToText(rows->Get(0))));
  return rows->error();
}

// A window is known when both of its days are and it does not end before it starts.
bool WindowKnown(std::int32_t first, std::int32_t last) {
  return first > 0 && last > 0 && first <= last;
}

}  // namespace

// Both ends belong to the window: days 1 to 10 and 10 to 20 overlap, 1 to 9 and 10 to 20 do not. A
// window with a missing or reversed day overlaps everything, so doubt leads to a hold rather than
// to a second payment.
bool WindowsOverlap(std::int32_t first_a, std::int32_t last_a, std::int32_t first_b,
                    std::int32_t last_b) {
  if (!WindowKnown(first_a, last_a) || !WindowKnown(first_b, last_b)) return true;
  return first_a <= last_b && first_b <= last_a;
}

// Joins each run to its ID ranges in JNV and to the NVN rows inside them. The ID range alone is
// not enough: a row must also carry the run's own period. Both forms expose j, v and n alike and
// end where a WHERE can follow.
std::string HeldNoveltiesFrom(const Database& db) {
  const char* same_period =
      "n.TIPO_NOM = j.TIPO_NOM AND n.CLASE_NOM = j.CLASE_NOM AND n.ANO = j.ANO AND n.MES = j.MES"
      " AND n.PRD = j.PRD";
  if (db.Kind() == "postgresql") {
    // OFFSET 0 keeps the planner from folding the subquery back into one join.
    return std::string(
               " FROM JRN j JOIN JNV v ON v.RUN = j.ID CROSS JOIN LATERAL (SELECT * FROM NVN"
               " n WHERE n.ID BETWEEN v.FIRST_ID AND v.LAST_ID AND ") +
           same_period + " OFFSET 0) n";
  }
  return std::string(
             " FROM JRN j JOIN JNV v ON v.RUN = j.ID JOIN NVN n ON n.ID BETWEEN v.FIRST_ID"
             " AND v.LAST_ID AND ") +
         same_period;
}

// Leaves in `found` only runs with something held or paid in scope, in the candidates' order,
// highest ID first. On an error the list may be partly filled.
Status FindEarlierPay(Database& db, const PostingScope& scope, std::vector<EarlierPay>& found) {
  found.clear();
  if (scope.concepts.empty()) return Status::Ok();
  std::vector<EarlierPay> candidates;
  if (Status e = Candidates(db, scope, candidates); !e.ok()) return e;
  if (candidates.empty()) return Status::Ok();
  std::map<std::int64_t, std::int64_t> held;
  if (Status e = HeldCounts(db, scope, held); !e.ok()) return e;
  EmployeeSet employees;
  const bool all_employees = scope.employees_sql.empty();
  if (!all_employees) {
    if (Status e = SelectedEmployees(db, scope, employees); !e.ok()) return e;
  }
  // Applies the scope to recorded novelties as ScopeFilter does in SQL, except for the ID bound;
  // without an employee query every employee matches.
  const auto in_scope = [&](std::string_view empleado, std::string_view concepto) {
    return (all_employees || employees.find(empleado) != employees.end()) &&
           std::find(scope.concepts.begin(), scope.concepts.end(), concepto) !=
               scope.concepts.end();
  };
  for (EarlierPay& run : candidates) {
    // A run absent from the map holds nothing. What was posted but is neither held nor taken back
    // counts as paid: 10 posted, 4 held and 1 taken back give 5 paid. The result is cut off at 0.
    run.held = held.count(run.id) ? held[run.id] : 0;
    std::int64_t posted = 0, taken = 0;
    bool recorded = false;
    auto count_posted = [&](std::string_view e, std::string_view c) { posted += in_scope(e, c); };
    auto count_taken = [&](std::string_view e, std::string_view c) { taken += in_scope(e, c); };
    if (Status e = ForEachPostedNovelty(db, run.id, recorded, count_posted); !e.ok()) return e;
    if (recorded) {
      if (Status e = ForEachTakenBackNovelty(db, run.id, count_taken); !e.ok()) return e;
      // A run of an earlier version of TAVIR has no record: only what NVN still holds counts.
      run.paid = std::max<std::int64_t>(0, posted - run.held - taken);
    }
    if (run.held + run.paid > 0) found.push_back(std::move(run));
  }
  return Status::Ok();
}

// `found` must not be empty, since its first run is named in full. A pending run takes precedence
// over all others, whatever its position.
std::string HoldMessage(const std::vector<EarlierPay>& found, bool replacing) {
  // A run pending approval is neither in NVN nor paid: it is decided first.
  for (const EarlierPay& run : found) {
    if (!run.pending) continue;
    return "La corrida " + std::to_string(run.id) + " del " + RTrim(run.rec.STARTED) +
           " (período " + PeriodText(run.rec) + ", ventana del " + FormatDate(run.rec.FCHINI) +
           " al " + FormatDate(run.rec.FCHFNL) + ") espera aprobación con " +
           std::to_string(run.held) +
           " novedades para estos empleados y conceptos; debe aprobarse o rechazarse antes de "
           "correr el período de nuevo" +
           (replacing ? " (una corrida pendiente no se reemplaza)" : "");
  }
  // The first entry is the newest run, because the candidates were read by descending ID.
  const EarlierPay& last = found.front();
  std::int64_t held = 0, paid = 0;
  for (const EarlierPay& run : found) {
    held += run.held;
    paid += run.paid;
  }
  std::string text =
      "La corrida " + std::to_string(last.id) + " del " +
      DateTime(RTrim(last.rec.STARTED), ReportStyle()) + " (período " + PeriodText(last.rec) +
      ", ventana del " + FormatDate(last.rec.FCHINI) + " al " + FormatDate(last.rec.FCHFNL) +
      ") ya generó novedades para estos empleados y conceptos: " + std::to_string(last.held) +
      " siguen en NVN y " + std::to_string(last.paid) + " ya se pagaron";
  if (found.size() > 1) {
    text += "; también las corridas";
    for (std::size_t i = 1; i < found.size(); ++i) {
      // Testing i == 1 first keeps " y " out when only one more run follows. Runs 9, 7, 5 and 3
      // give "también las corridas 7, 5 y 3".
      text += (i == 1 ? " " : i + 1 == found.size() ? " y " : ", ") + std::to_string(found[i].id);
    }
    text +=
        " (en total " + std::to_string(held) + " en NVN y " + std::to_string(paid) + " pagadas)";
  }
  if (replacing) {
    return text + "; no se pueden reemplazar: " + std::to_string(paid) +
           " ya se pagaron y reemplazarlas las pagaría de nuevo; use --de-nuevo si deben pagarse "
           "otra "
           "vez";
  }
  // Once something was paid, --reemplazar is not offered, as replacing would pay it again.
  if (paid > 0) return text + "; use --de-nuevo si deben pagarse otra vez";
  return text + "; use --reemplazar para reemplazarlas o --de-nuevo para generarlas de nuevo";
}

// Returns the text from FROM on, for the caller to put a SELECT before it. The run IDs are
// appended to `params` ahead of the scope's values, and `found` must not be empty.
std::string HeldWhere(const Database& db, const PostingScope& scope,
                      const std::vector<EarlierPay>& found, std::vector<Value>& params) {
  std::string where = HeldNoveltiesFrom(db) + " WHERE j.ID IN (";
  for (std::size_t i = 0; i < found.size(); ++i) {
    where += i == 0 ? "?" : ", ?";
    params.emplace_back(found[i].id);
  }
  return where + ")" + ScopeFilter(scope, params);
}

// Records each held novelty under its source run, then deletes them from NVN. Without the record,
// FindEarlierPay would count the deleted rows as paid. On an error nothing is rolled back here,
// and `taken` keeps the count reached so far.
Status TakeBackHeld(Database& db, const PostingScope& scope, const std::vector<EarlierPay>& found,
                    std::int64_t by, std::int64_t& taken) {
  taken = 0;
  if (found.empty()) return Status::Ok();
  std::vector<Value> params;
  const std::string where = HeldWhere(db, scope, found, params);
  std::unique_ptr<Cursor> rows;
  // Sorting by run first keeps each run's rows together, so one writer per run is enough; it is
  // flushed when the run changes and once more after the loop.
  if (Status e = db.Query("SELECT j.ID, n.EMPLEADO, n.CONCEPTO" + where + " ORDER BY j.ID, n.ID",
                          params, rows);
      !e.ok()) {
    return e;
  }
  std::unique_ptr<NoveltyRecordWriter> record;
  std::int64_t source = -1;
  while (rows->Next()) {
    const std::int64_t run = table_detail::ValueToWhole(rows->Get(0));
    if (run != source) {
      if (record) {
        if (Status e = record->Flush(); !e.ok()) return e;
      }
      record = std::make_unique<NoveltyRecordWriter>(db, by, run);
      source = run;
    }
    if (Status e = record->Add(table_detail::ValueToText(rows->Get(1)),
                               table_detail::ValueToText(rows->Get(2)));
        !e.ok()) {
      return e;
    }
    ++taken;
  }
  if (Status e = rows->error(); !e.ok()) return e;
  rows.reset();
  if (record) {
    if (Status e = record->Flush(); !e.ok()) return e;
  }
  // The deletion comes last because the rows to record are read from NVN itself. It reuses the
  // same condition and values, so it aims at the rows just recorded.
  return db.Execute("DELETE FROM NVN WHERE ID IN (SELECT n.ID" + where + ")", params);
}

}  // namespace tavir
