/*
 * Builds the messages for a run that cannot start or has to stop, and checks beforehand that the
 * database accepts writes. The fault in the database's status selects the wording, and for a
 * failed start the exit status too. Apart from ProbeWrites, the functions only compose text or
 * pick a number from what they are given.
 */
#include "run/stop_messages.h"

#include "outside/base/text.h"

namespace tavir {
namespace {

std::string Named(const std::string& part) { return part.empty() ? "ninguno" : part; }

std::string Seconds(const App& app) { return std::to_string(app.options.lock_wait_seconds) + " s"; }

}  // namespace

Status ProbeWrites(Database& db) {
  // The false condition selects no row, so the database handles a real INSERT but nothing is
  // stored. The first refusal is returned and the other statement is then not tried.
  for (const char* sql : {"INSERT INTO NVN (TIPO_NOM) SELECT '' WHERE 1 = 0",
                          "INSERT INTO RRU (LINEA) SELECT '' WHERE 1 = 0"}) {
    if (Status e = db.Execute(sql); !e.ok()) return e;
  }
  return Status::Ok();
}

std::string WhereStopped(const RunState& rs, const RunStopped& stop) {
  // The table comes from the stop itself but the employee and concept from the run state, which
  // must still be as it was when the statement was refused.
  return "Tabla " + Named(stop.table()) + ", empleado " + Named(rs.at_employee) + ", concepto " +
         Named(rs.at_concept);
}

std::string StoppedNothingWritten(Fault fault, const App& app) {
  // Shared by the faults with a known cause; each puts its cause before it and, where there is
  // one, the remedy after it.
  const std::string end = "la corrida no se completó y no se escribió ninguna novedad";
  switch (fault) {
    case Fault::kConnectionLost:
      return "Se perdió la conexión con la base de datos: " + end +
             "; corra el período de nuevo cuando la base de datos responda";
    case Fault::kDiskFull:
      return "El disco de la base de datos está lleno: " + end +
             "; libere espacio y corra el período de nuevo";
    case Fault::kLockTimeout:
      return "Otra sesión retuvo un bloqueo de la base de datos más de " + Seconds(app) + ": " +
             end + "; corra el período de nuevo cuando la otra sesión termine";
    case Fault::kReadOnly:
      return "La base de datos no admite escritura: " + end;
    case Fault::kOther:
      break;
  }
  return "La corrida se detuvo: no se escribió ninguna novedad";
}

std::string CannotStart(const Status& e, const App& app) {
  const std::string db = app.db.DisplayName();
  switch (e.fault) {
    case Fault::kLockTimeout:
      return "La base de datos " + db + " sigue bloqueada por otra sesión después de " +
             Seconds(app) + " de espera: no se escribió nada; corra el período de nuevo cuando " +
             "la otra sesión termine";
    case Fault::kReadOnly:
      return "No se puede escribir en la base de datos " + db + " (" + e.text +
             "): no se escribió nada; para ver el resultado sin escribir use --prueba";
    // Other faults, a full disk or a lost connection among them, show the database's own code and
    // text.
    default:
      return std::to_string(e.code) + " " + e.text;
  }
}

int CannotStartStatus(const Status& e) {
  // Singles out the same faults as CannotStart; a fault given its own message there may need its
  // own status here.
  switch (e.fault) {
    case Fault::kLockTimeout:
      return 2;
    case Fault::kReadOnly:
      return 1;
    default:
      return 3;
  }
}

std::string FailedNovelties(const RunState& rs) {
  // NumNov is taken as one past the last novelty: 41 means 40, so 3 refused reads "3 de las 40".
  // At 0 the total falls back on the refused count, "3 de las 3".
  const std::int32_t all = rs.W.NumNov > 0 ? rs.W.NumNov - 1 : rs.failed_novelties;
  return "No se pudieron agregar " + std::to_string(rs.failed_novelties) + " de las " +
         std::to_string(all) + " novedades de la corrida";
}

std::string WaitingFor(const std::string& what, int seconds) {
  // The figure is the limit of the wait, not the time already spent.
  return "Esperando " + what + " (hasta " + std::to_string(seconds) + " s)...";
}

}  // namespace tavir
