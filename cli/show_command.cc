/*
 * Prints one journal entry and, when asked, writes its lines to files. ShowCommand opens the
 * database, checks the output paths against it, finds the run and prints it as a reversal or as a
 * run. The exports follow, and the plain CSV of lines comes last. Because the text is printed
 * first, a failure in a later step still leaves the entry on `out`, with a nonzero status.
 */
#include "cli/show_command.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <memory>

#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "output/lines_sheet.h"
#include "output/run_picture.h"
#include "outside/base/dates.h"
#include "outside/base/number_style.h"
#include "outside/base/text.h"
#include "run/pending_novelties.h"

namespace tavir {
namespace {

// Trimmed before the test, so a field holding only blanks also shows as "-".
std::string OrDash(const std::string& text) {
  const std::string t = RTrim(text);
  return t.empty() ? "-" : t;
}

// Here REF_RUN is the run taken back. The hours are negated on the spot, so a stored 8 is shown as
// -8, while the value gets its sign from SignedValue.
void ShowReversal(const JournalRun& r, const NumberStyle& style, std::ostream& out) {
  out << "Reversión " << r.id << " de la corrida " << r.rec.REF_RUN << '\n'
      << "Período: " << PeriodText(r.rec) << '\n'
      << "Usuario: " << OrDash(r.rec.USER_NAME) << " en " << OrDash(r.rec.HOST) << " (tavir "
      << RTrim(r.rec.VERSION) << ")\n"
      << "Fecha: " << DateTime(RTrim(r.rec.STARTED), style) << '\n'
      << "Novedades retiradas: " << Count(r.rec.NOVELTIES, style)
      << "  Valor: " << Money(SignedValue(r.rec), style)
      << "  Horas: " << Hours(-r.rec.HOURS_TOTAL, style) << '\n'
      << "Ya no estaban (consumidas por una nómina): " << Count(r.rec.GONE, style) << '\n';
  // One filled field is enough to print the line; the other then shows as "-".
  if (!IsBlank(r.rec.PREPARED_BY) || !IsBlank(r.rec.REASON)) {
    out << "Revertida por: " << OrDash(r.rec.PREPARED_BY) << "  Motivo: " << OrDash(r.rec.REASON)
        << '\n';
  }
}

// Most of the text comes from the record already loaded; the database is read only for the endings
// of pending and completed runs. Status decides how far the text goes: a pending run returns after
// its totals, and any other run that is not completed stops before the question of what is left in
// NVN.
void ShowRun(Database& db, const JournalRun& r, const NumberStyle& style, std::ostream& out) {
  const JrnRecord& j = r.rec;
  auto count = [&style](std::int64_t n) { return Count(n, style); };
  // OrDash comes after DateTime, so a stamp that formats to blank shows as "-".
  auto stamp = [&style](const std::string& s) { return OrDash(DateTime(RTrim(s), style)); };
  out << "Corrida " << r.id << " (" << StatusShown(j) << ")\n"
      << "Período: " << PeriodText(j) << "  Nómina: " << OrDash(j.NOMINA) << '\n'
      << "Concepto: " << OrDash(j.CPT_RET) << "  Agrupación de conceptos: " << OrDash(j.AGRUP_CPT)
      << "  Modo: " << j.MODE << '\n'
      << "Empleados por: "
      << (IsBlank(j.EMP_GROUP) ? std::string("nómina")
                               : "agrupación " + RTrim(j.EMP_GROUP) + " " + RTrim(j.EMP_GROUP_DATA))
      << '\n'
      << "Usuario: " << OrDash(j.USER_NAME) << " en " << OrDash(j.HOST) << " (tavir "
      << RTrim(j.VERSION) << ")\n"
      << "Inicio: " << stamp(j.STARTED) << "  Fin: " << stamp(j.ENDED) << '\n'
      << "Preparada por: " << OrDash(j.PREPARED_BY) << '\n';
  // Rejections and approvals share DECIDED_BY and DECIDED, so the status has to be tested first;
  // otherwise a rejected run would be shown as approved.
  if (SameText(j.STATUS, kRunRejected)) {
    out << "Rechazada por: " << OrDash(j.DECIDED_BY) << " el " << stamp(j.DECIDED)
        << "  Motivo: " << OrDash(j.REASON) << '\n';
  } else if (!IsBlank(j.DECIDED_BY)) {
    out << "Aprobada por: " << OrDash(j.DECIDED_BY) << " el " << stamp(j.DECIDED) << '\n';
  }
  out << "Opciones: " << OrDash(j.OPTIONS) << '\n' << "Mensaje: " << OrDash(j.MESSAGE) << '\n';
  if (!HasFigures(j)) {
    out << "Sin cifras: la corrida no terminó y no escribió nada\n";
  } else {
    out << "Empleados leídos: " << count(j.EMP_READ) << "  procesados: " << count(j.EMP_PROCESSED)
        << "  impresos: " << count(j.EMP_PRINTED) << '\n'
        << "Líneas impresas: " << count(j.LINES) << '\n'
        << "Novedades: " << count(j.NOVELTIES) << "  Valor: " << Money(j.VALUE_TOTAL, style)
        << "  Horas: " << Hours(j.HOURS_TOTAL, style) << '\n';
  }
  // Either start above 0 prints both periods, so Date can be handed a 0 for the other one.
  if (j.DIAINI > 0 || j.FCHINI > 0) {
    out << "Período de pago: " << Date(j.DIAINI, style) << " al " << Date(j.DIAFIN, style)
        << "  Retroactividad: " << Date(j.FCHINI, style) << " al " << Date(j.FCHFNL, style) << '\n';
  }
  // ShowCommand sends reversals elsewhere, so a REF_RUN seen here is the run this one replaced.
  if (j.REF_RUN != 0) {
    out << "Reemplaza la corrida " << j.REF_RUN << " (" << count(j.GONE)
        << " novedades retiradas)\n";
  }
  if (SameText(j.STATUS, kRunPending)) {
    PendingTotals pending;
    if (PendingNoveltyTotals(db, r.id, pending).ok()) {
      out << "Pendiente de aprobación: " << count(pending.count)
          << " novedades esperan en el diario, fuera de NVN (tavir aprobar " << r.id
          << " o tavir rechazar " << r.id << " --motivo ...)\n";
    }
    return;
  }
  if (!SameText(j.STATUS, kRunCompleted)) return;
  // All three results are checked before any is dereferenced, so a refused read gives one message
  // instead of a partial answer. With 40 held of 120 posted the line reads "40 de 120"; a run
  // number of 0 means that no later run replaced or reverted this one.
  StatusOr<std::int64_t> held = HeldNovelties(db, r.id);
  StatusOr<std::int64_t> replaced_by = ReplacedBy(db, r.id);
  StatusOr<std::int64_t> reverted_by = RevertedBy(db, r.id);
  for (const Status* e : {&held.status(), &replaced_by.status(), &reverted_by.status()}) {
    if (!e->ok()) {
      out << "No se puede leer qué queda de sus novedades en NVN: " << e->text << '\n';
      return;
    }
  }
  out << "Novedades aún en NVN: " << count(*held) << " de " << count(j.NOVELTIES) << '\n';
  if (*replaced_by != 0) out << "Reemplazada por la corrida " << *replaced_by << '\n';
  if (*reverted_by != 0) out << "Revertida por la corrida " << *reverted_by << '\n';
}

// The run's lines as a workbook, a Spanish CSV and a picture.
int ExportRun(Database& db, const JournalRun& run, const ExportFiles& files,
              const NumberStyle& style, std::ostream& out, std::ostream& err) {
  // Only a completed forward run is exported. A reversal or a run with another status ends with 2
  // before any file is written.
  if (!SameText(run.rec.ACTION, kActionRun) || !SameText(run.rec.STATUS, kRunCompleted)) {
    err << "La corrida " << run.id << " no tiene líneas (" << StatusWord(run.rec) << ")\n";
    return 2;
  }
  std::vector<PrintedLine> lines;
  if (!LoadLines(db, run.id, lines)) {
    err << "No se pueden leer las líneas de la corrida " << run.id << '\n';
    return 1;
  }
  const std::string name = "Corrida " + std::to_string(run.id);
  const std::string title = name + ": " + PeriodText(run.rec);
  // Drawn only when a picture file was named; WriteExports accepts the empty text when there is no
  // picture path.
  const std::string svg =
      files.picture.empty() ? "" : RunPictureSvg(lines, title, "grafico", style);
  // The order matters: the lines must stay first, because WriteExports puts only the first table
  // in the CSV. The totals by concept and by employee go to the workbook alone.
  return WriteExports(
             files, title,
             {LinesTable(lines, name), ConceptTotalsTable(lines), EmployeeTotalsTable(lines)}, svg,
             out, err)
             ? 0
             : 1;
}

}  // namespace

int ShowCommand(const ShowRequest& request, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(request.db, err);
  // The null test must stay first, as the checks dereference db. They also have to precede the
  // writing below, where opening the CSV empties whatever file is at that path.
  if (!db || !OutputClearOfDatabase(*db, request.lines_csv, err) ||
      !ExportsClearOfDatabase(*db, request.exports, err)) {
    return 1;
  }
  JournalRun run;
  if (!FindRun(*db, request.run, run, err)) return 1;
  const NumberStyle& style = StyleOf(request.style);
  if (SameText(run.rec.ACTION, kActionRevert)) {
    ShowReversal(run, style, out);
  } else {
    ShowRun(*db, run, style, out);
  }
  if (request.exports.any()) {
    // A failed export ends the command before the CSV of lines: a pending run asked for both
    // --xlsx and --lineas-csv returns 2 and writes neither.
    if (const int status = ExportRun(*db, run, request.exports, style, out, err); status != 0) {
      return status;
    }
  }
  if (request.lines_csv.empty()) return 0;
  std::string csv;
  // The whole text is loaded before the file is opened, so a refused read leaves an earlier file
  // at that path as it was.
  if (!LoadLinesCsv(*db, run.id, csv)) {
    err << "No se pueden leer las líneas de la corrida " << run.id << '\n';
    return 1;
  }
  std::ofstream file(request.lines_csv, std::ios::binary | std::ios::trunc);
  file << kLinesCsvHeader << csv;
  // Closed before the test because buffered text may reach the disk only now; a full disk would
  // otherwise show up after success had been reported.
  file.close();
  if (!file) {
    err << "No se puede escribir el archivo de líneas " << request.lines_csv << '\n';
    return 1;
  }
  out << "Líneas en " << request.lines_csv << '\n';
  return 0;
}

CommandAction AddShowCommand(CLI::App& sh) {
  auto show = std::make_shared<ShowRequest>();
  AddDbOption(sh, show->db);
  // A name without dashes makes this a positional argument in CLI11: the number is typed directly
  // after the command.
  sh.add_option("run", show->run, "Número de la corrida")->required()->type_name("CORRIDA");
  sh.add_option("--lineas-csv,--lines-csv", show->lines_csv,
                "Escribe además las líneas impresas de la corrida en ARCHIVO (CSV)")
      ->type_name("ARCHIVO");
  AddStyleOption(sh, show->style);
  // True adds --grafico, since ExportRun can draw the picture.
  AddExportOptions(sh, show->exports, true);
  return [show](std::ostream& out, std::ostream& err) { return ShowCommand(*show, out, err); };
}

}  // namespace tavir
