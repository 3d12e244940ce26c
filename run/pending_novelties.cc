/*
 * Moves a run's novelty rows between NVN and JPN by SQL alone and sums up those kept in JPN.
 * KeepPending finds its rows by period and by ID above a given one; from then on they are found by
 * their RUN. Both moves count, then copy, then delete, inside the transaction the caller has open,
 * so an error between copy and delete leaves the rows in both tables until that transaction is
 * rolled back.
 */
#include "run/pending_novelties.h"

#include <memory>
#include <vector>

#include "outside/base/text.h"
#include "outside/db/table.h"

namespace tavir {
namespace {

// NVN's columns, as JPN holds them too: "TIPO_NOM, CLASE_NOM, ...".
const std::string& NoveltyColumns() {
  static const std::string columns = [] {
    // A visitor for NvnRecord::Fields with one method for each kind of field; the values are
    // ignored and only the names are gathered. Taking the names from the record keeps both sides
    // of each copy in step with it.
    struct Names {
      std::string out;
      void Add(const char* name) { out += (out.empty() ? "" : ", ") + std::string(name); }
      void Text(const char* name, const std::string&, int) { Add(name); }
      void Date(const char* name, const std::int32_t&) { Add(name); }
      void Real(const char* name, const double&) { Add(name); }
      void Whole(const char* name, const std::int64_t&) { Add(name); }
    } names;
    const NvnRecord rec{};
    NvnRecord::Fields(names, rec);
    return names.out;
  }();
  return columns;
}

// One value for each mark of kPeriodRows, in the same order: a change to one must be made in the
// other.
std::vector<Value> PeriodParams(std::int64_t last_id, const PayrollPeriod& period) {
  return {Value(last_id),           Value(RTrim(period.tipo)), Value(RTrim(period.clase)),
          Value(RTrim(period.ano)), Value(RTrim(period.mes)),  Value(RTrim(period.prd))};
}

// Shared by the count, the copy and the delete of KeepPending, so that all three act on the same
// rows. The bound is exclusive: with a last ID of 120, rows from 121 on are taken.
constexpr char kPeriodRows[] =
    " FROM NVN WHERE ID > ? AND TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PRD = ?";

Status Number(Database& db, const std::string& sql, std::span<const Value> params, double& number) {
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, params, rows); !e.ok()) return e;
  number = rows->Next() ? table_detail::ValueToReal(rows->Get(0)) : 0;
  // Next() also returns false when reading fails, so the cursor's own status decides whether the 0
  // of an empty result may be used.
  return rows->error();
}

}  // namespace

Status KeepPending(Database& db, std::int64_t run, std::int64_t last_id,
                   const PayrollPeriod& period, std::int64_t& moved) {
  moved = 0;
  std::vector<Value> params = PeriodParams(last_id, period);
  double count = 0;
  if (Status e = Number(db, std::string("SELECT COUNT(*)") + kPeriodRows, params, count); !e.ok()) {
    return e;
  }
  std::vector<Value> with_run = params;
  // The run's mark stands in the select list, ahead of those of the WHERE, so its value must come
  // first: seven values in all.
  with_run.insert(with_run.begin(), Value(run));
  const std::string& columns = NoveltyColumns();
  if (Status e = db.Execute("INSERT INTO JPN (RUN, " + columns + ") SELECT CAST(? AS BIGINT), " +
                                columns + kPeriodRows + " ORDER BY ID",
                            with_run);
      !e.ok()) {
    return e;
  }
  if (Status e = db.Execute(std::string("DELETE") + kPeriodRows, params); !e.ok()) return e;
  // Set only once all has succeeded; after an error the caller sees 0.
  moved = static_cast<std::int64_t>(count);
  return Status::Ok();
}

Status PostPending(Database& db, std::int64_t run, std::int64_t& posted) {
  posted = 0;
  const std::vector<Value> by_run = {Value(run)};
  double count = 0;
  if (Status e = Number(db, "SELECT COUNT(*) FROM JPN WHERE RUN = ?", by_run, count); !e.ok()) {
    return e;
  }
  const std::string& columns = NoveltyColumns();
  if (Status e = db.Execute("INSERT INTO NVN (" + columns + ") SELECT " + columns +
                                " FROM JPN WHERE RUN = ? ORDER BY ID",
                            by_run);
      !e.ok()) {
    return e;
  }
  if (Status e = DropPending(db, run); !e.ok()) return e;
  posted = static_cast<std::int64_t>(count);
  return Status::Ok();
}

Status DropPending(Database& db, std::int64_t run) {
  return db.Execute("DELETE FROM JPN WHERE RUN = ?", std::vector<Value>{Value(run)});
}

Status PendingNoveltyTotals(Database& db, std::int64_t run, PendingTotals& totals) {
  const std::vector<Value> by_run = {Value(run)};
  double count = 0;
  // Each query writes through its pointer. The count passes through a local, since Number gives a
  // double; value and hours go straight into `totals`, so an error midway can leave them partly
  // filled with the count untouched.
  for (auto [sql, number] :
       {std::pair{"SELECT COUNT(*) FROM JPN WHERE RUN = ?", &count},
        std::pair{"SELECT SUM(VALOR) FROM JPN WHERE RUN = ?", &totals.value},
        std::pair{"SELECT SUM(HORAS) FROM JPN WHERE RUN = ?", &totals.hours}}) {
    if (Status e = Number(db, sql, by_run, *number); !e.ok()) return e;
  }
  totals.count = static_cast<std::int64_t>(count);
  return Status::Ok();
}

Status PendingScope(Database& db, std::int64_t run, const JrnRecord& rec, PostingScope& scope) {
  scope = PostingScope{};
  scope.run = run;
  scope.tipo = RTrim(rec.TIPO_NOM);
  scope.clase = RTrim(rec.CLASE_NOM);
  scope.ano = RTrim(rec.ANO);
  scope.mes = RTrim(rec.MES);
  scope.prd = RTrim(rec.PRD);
  scope.window_first = rec.FCHINI;
  scope.window_last = rec.FCHFNL;
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query("SELECT DISTINCT CONCEPTO FROM JPN WHERE RUN = ?",
                          std::vector<Value>{Value(run)}, rows);
      !e.ok()) {
    return e;
  }
  while (rows->Next()) scope.concepts.push_back(RTrim(table_detail::ValueToText(rows->Get(0))));
  // A read that broke off would otherwise pass for a complete, shorter list of concepts.
  if (Status e = rows->error(); !e.ok()) return e;
  // The employees are handed on as a query with its parameter, not read here. It does not remove
  // repeats: an employee with three pending novelties comes up three times.
  scope.employees_sql = "SELECT EMPLEADO FROM JPN WHERE RUN = ?";
  scope.employees_params = {Value(run)};
  return Status::Ok();
}

}  // namespace tavir
