/*
 * Turns a journal row into what a clerk reads and builds the keys by which runs and reversals
 * exclude each other. The text helpers depend only on their arguments. The rest acts on a database
 * connection: the posting hold is taken before the transaction begins, and leftovers are cleared
 * inside it.
 */
#include "run/journal_rows.h"

#include <vector>

#include "outside/base/text.h"
#include "outside/db/table.h"

namespace tavir {

std::string StatusWord(const JrnRecord& run) {
  if (SameText(run.ACTION, kActionRevert)) return "reversion";
  const std::string s = RTrim(run.STATUS);
  if (s == kRunCompleted) return "completada";
  if (s == kRunCancelled) return "cancelada";
  if (s == kRunStopped) return "detenida";
  if (s == kRunDry) return "prueba";
  if (s == kRunRunning) return "en curso";
  if (s == kRunPending) return "pendiente";
  if (s == kRunRejected) return "rechazada";
  // A status not listed above is shown as stored, less its trailing blanks.
  return s;
}

std::string StatusShown(const JrnRecord& run) {
  if (SameText(run.ACTION, kActionRevert)) return "reversión";
  return StatusWord(run);
}

bool HasFigures(const JrnRecord& run) {
  return !SameText(run.STATUS, kRunCancelled) && !SameText(run.STATUS, kRunStopped);
}

double SignedValue(const JrnRecord& run) {
  return SameText(run.ACTION, kActionRevert) ? -run.VALUE_TOTAL : run.VALUE_TOTAL;
}

double SignedHours(const JrnRecord& run) {
  return SameText(run.ACTION, kActionRevert) ? -run.HOURS_TOTAL : run.HOURS_TOTAL;
}

std::string PeriodText(const JrnRecord& run) {
  return RTrim(run.TIPO_NOM) + " " + RTrim(run.CLASE_NOM) + " " + RTrim(run.ANO) + "/" +
         RTrim(run.MES) + "/" + RTrim(run.PRD);
}

std::string PeriodLockKey(const std::string& tipo, const std::string& clase, const std::string& ano,
                          const std::string& mes, const std::string& prd) {
  // The parts go in untrimmed, unlike in PostingLockKey, so callers must spell them alike to meet
  // on one lock: "Q" and "Q " give two keys.
  return "TAVIR " + tipo + "|" + clase + "|" + ano + "|" + mes + "|" + prd;
}

std::string PostingLockKey(const std::string& tipo, const std::string& clase) {
  return "TAVIR posting " + RTrim(tipo) + "|" + RTrim(clase);
}

Status ForgetLeftovers(Database& db, std::int64_t id) {
  const std::vector<Value> params = {Value(id)};
  // JNR is cleared twice because a row can name the number as the run that wrote it or as the
  // earlier run whose novelties were taken back.
  for (const char* sql :
       {"DELETE FROM JLN WHERE RUN = ?", "DELETE FROM JNV WHERE RUN = ?",
        "DELETE FROM JNR WHERE RUN = ?", "DELETE FROM JNR WHERE SOURCE_RUN = ?"}) {
    if (Status e = db.Execute(sql, params); !e.ok()) return e;
  }
  return Status::Ok();
}

PostingHold::~PostingHold() {
  if (held_) db_.ReleasePosting();
}

Status PostingHold::Take(const JrnRecord& run) {
  if (Status e =
          db_.LockPosting(PostingLockKey(run.TIPO_NOM, run.CLASE_NOM), !IsBlank(run.EMP_GROUP));
      !e.ok()) {
    return e;
  }
  // Set only once the lock is granted, so the destructor never releases a lock that was refused.
  held_ = true;
  return Status::Ok();
}

// Both statements answer for this connection's latest insert, whatever its table, so call this
// before adding any other row.
StatusOr<std::int64_t> LastAddedId(Database& db) {
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(
          db.Kind() == "postgresql" ? "SELECT lastval()" : "SELECT last_insert_rowid()", {}, rows);
      !e.ok()) {
    return e;
  }
  const std::int64_t id = rows->Next() ? table_detail::ValueToWhole(rows->Get(0)) : 0;
  if (Status e = rows->error(); !e.ok()) return e;
  if (id == 0) return Status::Failure("la base de datos no dio el número de la fila agregada");
  return id;
}

}  // namespace tavir
