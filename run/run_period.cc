/*
 * Gets a run ready by loading its PRT and NOM rows and the period globals, words the failure when
 * that cannot be done, and builds the text that closes a finished run. PositionPeriod works in a
 * fixed order, PRT, then NOM, then the globals, and returns at the first failure, so a failed call
 * leaves the globals as they were. The failure carries its kind in its table name, which
 * PositionFailureStatus reads to choose the exit status. ClosingSummary only reads counters and
 * totals, so it belongs after the run has filled them.
 */
#include "run/run_period.h"

#include <utility>
#include <vector>

#include "outside/base/decimal.h"
#include "outside/base/stop.h"
#include "outside/base/text.h"
#include "run/stop_messages.h"

namespace tavir {

namespace {

// The payroll types and classes that PRT holds, for the message of one it does not: "el tipo 01
// tiene la clase 01" when the type is there, else "PRT tiene el tipo 01 (clase 01) y el tipo 02
// (clases 01 y 02)".
std::string TypesHeld(Table<PrtRecord>& prt, const std::string& tipo) {
  // The order matters: the grouping below compares each row only with the last type seen.
  if (!prt.Send("SELECT * FROM PRT ORDER BY TIPO_NOM, CLASE_NOM").ok()) return "";
  std::vector<std::pair<std::string, std::vector<std::string>>> types;
  for (;;) {
    // A list that cannot be read whole is left out of the message, which says what it can.
    StatusOr<bool> row = prt.Next();
    if (!row.ok()) return "";
    if (!*row) break;
    const std::string t = RTrim(prt.rec.TIPO_NOM);
    // Rows 01/01, 02/01 and 02/02 give two entries, 01 with one class and 02 with two.
    if (types.empty() || types.back().first != t) types.push_back({t, {}});
    types.back().second.push_back(RTrim(prt.rec.CLASE_NOM));
  }
  // The scan used the caller's own PRT buffer, so its last row is cleared rather than left to pass
  // for the requested one.
  prt.Clear();
  auto list = [](const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Three items read "a, b y c", two read "a y b".
      if (i > 0) text += i + 1 == items.size() ? " y " : ", ";
      text += items[i];
    }
    return text;
  };
  auto classes = [&list](const std::vector<std::string>& c) {
    return (c.size() == 1 ? "clase " : "clases ") + list(c);
  };
  if (types.empty()) return "; PRT no tiene ningún tipo de nómina";
  // When the type exists only the class was wrong, so the message lists that type's classes and
  // leaves out the other types.
  for (const auto& [t, c] : types) {
    if (SameCode(t, tipo)) return "; el tipo " + t + " tiene la " + classes(c);
  }
  std::vector<std::string> held;
  for (const auto& [t, c] : types) held.push_back("el tipo " + t + " (" + classes(c) + ")");
  return "; PRT tiene " + list(held);
}

// A refused read before the run: said as a stopped run says it, nothing having been written.
Status Refused(const App& app, const Status& refusal, const char* table) {
  // Copying keeps the fault of the refusal; only the table and the text are replaced. The middle
  // line has the form of WhereStopped, with "ninguno" fixed because no employee has been reached
  // yet.
  Status said = refusal;
  said.table = table;
  said.text = RefusalMessage(refusal, table) + "\nTabla " + table +
              ", empleado ninguno, concepto ninguno\n" + StoppedNothingWritten(refusal.fault, app);
  return said;
}

}  // namespace

Status PositionPeriod(App& app, const PeriodRequest& request) {
  auto& prt = app.t.PRT;
  prt.Clear();
  prt.rec.TIPO_NOM = request.tipo;
  prt.rec.CLASE_NOM = request.clase;
  StatusOr<bool> found = prt.FetchByKey();
  if (!found.ok()) return Refused(app, found.status(), PrtRecord::kTable);
  if (!*found) {
    return Status::Failure("No hay parámetros de retroactivo (PRT) para el tipo " +
                           RTrim(request.tipo) + " y la clase " + RTrim(request.clase) + " en " +
                           app.db.DisplayName() + TypesHeld(prt, request.tipo));
  }
  auto& nom = app.t.NOM;
  nom.Clear();
  nom.rec.TIPO_NOM = request.tipo;
  nom.rec.CLASE_NOM = request.clase;
  found = nom.FetchByKey();
  if (!found.ok()) return Refused(app, found.status(), NomRecord::kTable);
  // Unlike PRT, a payroll without a NOM row does not stop the run: it goes on with an empty
  // buffer, without the key just set.
  if (!*found) nom.Clear();

  app.GLO.period = request;
  app.GLO.EMPRESA = request.empresa;
  app.GLO.USUARIO = request.usuario;
  app.GLO.DRIVERPEGAR = app.db.ConcatOperator();
  return Status::Ok();
}

int PositionFailureStatus(const Status& failure) {
  // Depends on Refused having named the table; an absent parameter row comes from Status::Failure,
  // with no table.
  return static_cast<int>(failure.table.empty() ? RunOutcome::kNotStarted : RunOutcome::kStopped);
}

std::string ClosingSummary(const App& app, const NumberStyle& style) {
  const RunCounts& c = app.counts;
  const bool dry_run = app.options.dry_run;
  // A dry run takes precedence over approval, since it leaves no novelties to wait for anyone.
  const bool pending_approval = !dry_run && app.options.approval;
  auto count = [&style](std::int64_t n) { return Count(n, style); };
  // The omitted are derived, not counted: 120 read and 45 processed show 75 omitted.
  return "Empleados: " + count(c.employees_read) + " leídos, " + count(c.employees_processed) +
         " procesados, " + count(c.employees_printed) + " en el reporte, " +
         count(c.employees_read - c.employees_processed) +
         " omitidos (sin cambio de salario que cuente en el período)\n" +
         "Líneas del reporte: " + count(c.lines) +
         "  Total General: " + Money(c.lines_total, style) + "\n" +
         "Novedades de acumulado (no se imprimen): " + count(c.accumulation_novelties) +
         "  Valor: " + Money(c.accumulation_total, style) + "\n" +
         (dry_run            ? "Novedades calculadas: "
          : pending_approval ? "Novedades pendientes de aprobación: "
                             : "Novedades escritas: ") +
         count(app.GLO.NUMERO) + "  Valor: " + Money(app.GLO.VALORES, style) +
         "  Horas: " + Hours(app.GLO.HORAS, style) +
         (dry_run ? "  (prueba: nada se escribió en la base de datos)" : "") +
         (pending_approval
              ? "\nLa corrida " + std::to_string(app.journal_run) +
                    " queda pendiente de aprobación: sus novedades no están en NVN hasta que "
                    "otra persona con el rol aprobador la apruebe (tavir aprobar " +
                    std::to_string(app.journal_run) + ")"
              : "");
}

}  // namespace tavir
