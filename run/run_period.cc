#include "run/run_period.h"

#include "outside/base/decimal.h"
#include "outside/base/stop.h"
#include "outside/base/text.h"
#include "run/stop_messages.h"

namespace tavir {

namespace {

// A refused read before the run: said as a stopped run says it, nothing having been written.
Status Refused(const App& app, const Status& refusal, const char* table) {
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
                           app.db.DisplayName());
  }
  auto& nom = app.t.NOM;
  nom.Clear();
  nom.rec.TIPO_NOM = request.tipo;
  nom.rec.CLASE_NOM = request.clase;
  found = nom.FetchByKey();
  if (!found.ok()) return Refused(app, found.status(), NomRecord::kTable);
  if (!*found) nom.Clear();

  app.GLO.period = request;
  app.GLO.EMPRESA = request.empresa;
  app.GLO.USUARIO = request.usuario;
  app.GLO.DRIVERPEGAR = app.db.ConcatOperator();
  return Status::Ok();
}

int PositionFailureStatus(const Status& failure) {
  return static_cast<int>(failure.table.empty() ? RunOutcome::kNotStarted : RunOutcome::kStopped);
}

namespace {

// Digits grouped by thousands, as the report's totals show them ("377,305,017").
std::string Grouped(double value) {
  std::string plain = FormatNumber(value);
  std::size_t start = plain[0] == '-' ? 1 : 0;
  std::size_t end = plain.find('.');
  if (end == std::string::npos) end = plain.size();
  for (std::size_t at = end; at > start + 3; at -= 3) plain.insert(at - 3, ",");
  return plain;
}

}  // namespace

std::string ClosingSummary(const App& app) {
  const RunCounts& c = app.counts;
  const bool dry_run = app.options.dry_run;
  return "Empleados: " + std::to_string(c.employees_read) + " leídos, " +
         std::to_string(c.employees_processed) + " procesados, " +
         std::to_string(c.employees_printed) + " en el reporte, " +
         std::to_string(c.employees_read - c.employees_processed) +
         " omitidos (sin cambio de salario que cuente en el período)\n" +
         "Líneas del reporte: " + std::to_string(c.lines) +
         "  Total General: " + Grouped(c.lines_total) + "\n" +
         "Novedades de acumulado (no se imprimen): " + std::to_string(c.accumulation_novelties) +
         "  Valor: " + Grouped(c.accumulation_total) + "\n" +
         (dry_run ? "Novedades calculadas: " : "Novedades escritas: ") +
         std::to_string(app.GLO.NUMERO) + "  Valor: " + Grouped(app.GLO.VALORES) +
         "  Horas: " + FormatNumber(RoundHalfAwayFromZero(app.GLO.HORAS, 2)) +
         (dry_run ? "  (prueba: nada se escribió en la base de datos)" : "");
}

}  // namespace tavir
