/*
 * Compares the printed lines of a stored run with those of a second stored run, or of a dry run of
 * the same period made now. Either way the second side ends up as a list of lines and a name, so
 * DiffLines and the output code need not know where it came from. Exports and the CSV can be asked
 * for together; the full text comparison is written only when neither is.
 */
#include "cli/diff_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "journal/journal_sheets.h"
#include "journal/run_diff.h"
#include "output/run_picture.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

// The printed lines of a completed run; false (said) when it has none.
// 0 with the lines of completed run `id`; else the command's exit status, said on `err`: 1 when
// the run or its lines cannot be read, 2 when the run has no lines.
int RunLines(Database& db, std::int64_t id, JournalRun& run, std::vector<PrintedLine>& lines,
             std::ostream& err) {
  if (!FindRun(db, id, run, err)) return 1;
  // Reversals and runs that did not complete are turned away here, before their lines are looked
  // for.
  if (!SameText(run.rec.ACTION, kActionRun) || !SameText(run.rec.STATUS, kRunCompleted)) {
    err << "La corrida " << id << " no tiene líneas (" << StatusWord(run.rec) << ")\n";
    return 2;
  }
  if (!LoadLines(db, id, lines)) {
    err << "No se pueden leer las líneas de la corrida " << id << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int DiffCommand(const DiffRequest& request, std::ostream& out, std::ostream& err) {
  // Refuses both and neither with one test: run 7 with --prueba gives true == true, and no second
  // run without --prueba gives false == false. A second run typed as 0 counts as not given.
  if (request.dry_run == (request.run_b != 0)) {
    err << "Indique dos corridas, o una corrida y --prueba\n";
    return 1;
  }
  auto db = OpenJournalDatabase(request.db, err);
  // Output names are checked before any line is read or file written. The null test must stay
  // first, since the other two use the database.
  if (!db || !OutputClearOfDatabase(*db, request.csv, err) ||
      !ExportsClearOfDatabase(*db, request.exports, err)) {
    return 1;
  }
  JournalRun a;
  std::vector<PrintedLine> before;
  if (int code = RunLines(*db, request.run_a, a, before, err); code != 0) return code;
  std::vector<PrintedLine> after;
  std::string after_name;
  if (request.dry_run) {
    DryRunCapture now;
    if (!DryRunNow(*db, SamePeriod(request.db, a.rec), false, now, err)) return 1;
    // The outcome's number is the exit status, so renumbering RunOutcome would change what the
    // command returns to the shell.
    if (now.outcome != RunOutcome::kCompleted) return static_cast<int>(now.outcome);
    after = std::move(now.lines);
    after_name = "ahora";
  } else {
    JournalRun b;
    if (int code = RunLines(*db, request.run_b, b, after, err); code != 0) return code;
    after_name = "corrida " + std::to_string(b.id);
  }
  const RunDiff diff = DiffLines(before, after);
  const std::string before_name = "corrida " + std::to_string(a.id);
  if (request.exports.any()) {
    const std::string title = "Corrida " + std::to_string(a.id) + " comparada con " + after_name;
    // The picture is drawn only when a file was named for it; the tables are exported either way.
    const std::string svg =
        request.exports.picture.empty()
            ? ""
            : ComparisonPictureSvg(before, after, before_name, after_name, title, "comparacion",
                                   StyleOf(request.style));
    if (!WriteExports(request.exports, title,
                      {DiffTable(diff, before_name, after_name),
                       DiffSummaryTable(diff, before_name, after_name)},
                      svg, out, err)) {
      return 1;
    }
    // Without --csv the command ends here with just the count; with it, the CSV is written after
    // the exports.
    if (request.csv.empty()) {
      out << diff.changes.size() << " diferencias\n";
      return 0;
    }
  }
  if (request.csv.empty()) {
    WriteDiffText(diff, before_name, after_name, out, StyleOf(request.style));
    return 0;
  }
  if (Status e = WriteDiffCsv(diff, request.csv); !e.ok()) {
    err << e.text << '\n';
    return 1;
  }
  out << diff.changes.size() << " diferencias en " << request.csv << '\n';
  return 0;
}

CommandAction AddDiffCommand(CLI::App& df) {
  // Shared with the returned action, because the options keep referring to its fields until the
  // command line is parsed.
  auto diff = std::make_shared<DiffRequest>();
  AddDbOption(df, diff->db);
  df.add_option("run_a", diff->run_a, "Número de la corrida")->required()->type_name("CORRIDA");
  // Not required, since --prueba can take its place; DiffCommand checks the pair.
  df.add_option("run_b", diff->run_b, "Número de la segunda corrida")->type_name("CORRIDA_B");
  df.add_flag("--prueba,--dry-run", diff->dry_run,
              "Compara con lo que imprimiría ahora una corrida del mismo período (de prueba: "
              "nada se escribe)");
  df.add_option("--csv", diff->csv, "Escribe las diferencias en ARCHIVO (CSV, cifras exactas)")
      ->type_name("ARCHIVO");
  AddStyleOption(df, diff->style);
  AddExportOptions(df, diff->exports, true);
  return [diff](std::ostream& out, std::ostream& err) { return DiffCommand(*diff, out, err); };
}

}  // namespace tavir
