#include "journal/reprint.h"

#include <filesystem>
#include <memory>

#include "output/metafile_export.h"
#include "output/report_layout.h"
#include "outside/base/dates.h"
#include "outside/base/files.h"
#include "outside/base/text.h"
#include "outside/desk/run_desk.h"
#include "outside/report/report.h"
#include "run/report_delivery.h"
#include "state/run_state.h"

namespace tavir {
namespace {

// The header values the report showed, from the journal; the date and time are of this print.
void SetHeader(RunState& rs, App& app, const JrnRecord& j) {
  app.GLO.EMPRESA = RTrim(j.EMPRESA);
  app.GLO.USUARIO = RTrim(j.USUARIO);
  app.GLO.FECHA = Today();
  app.GLO.HORA = ClockNow();
  app.t.NOM.rec.DESCRIPCION = RTrim(j.NOMINA);
  rs.LOC.TITINF = Fixed(RTrim(j.TITINF), 60);
  rs.RPT.DIAINI = j.DIAINI;
  rs.RPT.DIAFIN = j.DIAFIN;
  rs.RPT.FCHINI = j.FCHINI;
  rs.RPT.FCHFNL = j.FCHFNL;
}

// The paper the run's report was laid out for, from the options the journal keeps ("--papel
// carta"); empty for the report's own paper.
std::string PaperOf(const JrnRecord& j) {
  const std::string options = RTrim(j.OPTIONS);
  const std::string key = "--papel ";
  const std::size_t at = options.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return options.substr(from, options.find(' ', from) - from);
}

// The report's font and orientation as the run had them.
void SetLook(report::Report& report, const JrnRecord& j) {
  if (j.SLCFONT != 0) {
    report::Font font;
    font.face = RTrim(j.FONT_FACE);
    font.size = j.FONT_SIZE > 0 ? static_cast<int>(j.FONT_SIZE) : 8;
    font.color = static_cast<int>(j.FONT_COLOR);
    font.style = static_cast<int>(j.FONT_STYLE);
    report.SetFont(font);
  }
  if (j.LANDSCAPE != 0) report.SetLandscape();
}

void PrintLines(RunState& rs, App& app, report::Report& report,
                const std::vector<PrintedLine>& lines) {
  for (const PrintedLine& l : lines) {
    app.t.EMP.rec.EMPLEADO = l.EMPLEADO;
    rs.LOC.APENMB = Fixed(l.APENMB, 30);
    RtrRecord& r = rs.RTR;
    r.CONCEPTO = Fixed(l.CONCEPTO, 4);
    r.DESCRIPCION = Fixed(l.DESCRIPCION, 30);
    r.FCTBSC = l.FCTBSC;
    r.SLRANT = l.SLRANT;
    r.SLRACT = l.SLRACT;
    r.HORANTCPT = l.HORANTCPT;
    r.HORACTCPT = l.HORACTCPT;
    r.HORPGDCPT = l.HORPGDCPT;
    r.VLRPGDCPT = l.VLRPGDCPT;
    r.VLRTTLCPT = l.VLRTTLCPT;
    r.VLRRETCPT = l.VLRRETCPT;
    report.PrintDetail();
  }
}

// What every page of the reprint says and what the reprint tells as it prints: a run that
// waits for approval is marked so; one whose figures a later run took back from NVN names that
// run; a run that holds its novelties prints clean. A refused read of the journal is a failure.
struct ReprintMarking {
  std::string mark, notice;
};
StatusOr<ReprintMarking> MarkingOf(Database& db, const JournalRun& run) {
  if (SameText(run.rec.STATUS, kRunPending)) return ReprintMarking{kPendingApprovalMark, ""};
  StatusOr<std::int64_t> reverted_by = RevertedBy(db, run.id);
  if (!reverted_by.ok()) return reverted_by.status();
  StatusOr<std::int64_t> replaced_by = ReplacedBy(db, run.id);
  if (!replaced_by.ok()) return replaced_by.status();
  const std::string id = std::to_string(run.id);
  if (*reverted_by != 0) {
    const std::string by = std::to_string(*reverted_by);
    return ReprintMarking{"REVERTIDA POR LA CORRIDA " + by,
                          "La corrida " + id + " fue revertida por la corrida " + by +
                              ": sus novedades se retiraron de NVN, y cada página lo dice"};
  }
  if (*replaced_by != 0) {
    const std::string by = std::to_string(*replaced_by);
    return ReprintMarking{"REEMPLAZADA POR LA CORRIDA " + by,
                          "La corrida " + id + " fue reemplazada por la corrida " + by +
                              ": sus novedades se retiraron de NVN, y cada página lo dice"};
  }
  return ReprintMarking{};
}

}  // namespace

RunOutcome Reprint(App& app, const JournalRun& run, const std::vector<PrintedLine>& lines) {
  StatusOr<ReprintMarking> marking = MarkingOf(app.db, run);
  if (!marking.ok()) {
    app.boxes.Show("",
                   "No se puede leer si una corrida posterior revirtió o reemplazó la corrida " +
                       std::to_string(run.id) + ": " + marking.status().text);
    return RunOutcome::kStopped;
  }
  if (Status chosen = app.desk.ChooseDevice(app.DVX, app.options.device); !chosen.ok()) {
    app.boxes.Show("", chosen.text);
    return RunOutcome::kStopped;
  }
  if (IsBlank(app.DVX.PROCESO)) return RunOutcome::kCancelled;
  if (!OutputsClearOfDatabase(app, PreviewFolder(app))) return RunOutcome::kCancelled;
  // The run's paper, unless this print asks for another: the layout's and the spooler's.
  if (app.options.device.paper.empty()) app.options.device.paper = PaperOf(run.rec);
  SetUpPrinter(app);

  const std::string work_dir = MakePrivateTempDir("tavir-pages");
  if (work_dir.empty()) {
    app.boxes.Show("", "No se puede crear una carpeta temporal para las páginas del reporte");
    return RunOutcome::kStopped;
  }
  struct Cleanup {
    std::string dir;
    ~Cleanup() { RemoveTree(dir); }
  } cleanup{work_dir};

  RunState rs;
  SetHeader(rs, app, run.rec);
  // A run that waits for approval prints with the mark; once approved, without it, unless a
  // later run took its figures back.
  app.report_mark = marking->mark;
  if (!marking->notice.empty()) *app.out << marking->notice << '\n';
  // The page images placed at their metafile names are removed with the last of its owners,
  // unless the export kept them.
  std::shared_ptr<PlacedFiles> placed = MetafilesInPlace(app);
  report::Report report(MakeRetroReportLayout(rs, app));
  if (Status opened = report.Open(ReportFilesIn(work_dir, placed)); !opened.ok()) {
    app.boxes.Show("Reporte", opened.text);
    return RunOutcome::kStopped;
  }
  SetLook(report, run.rec);
  PrintLines(rs, app, report, lines);
  EndReport(rs, app, report, placed.get());
  // The preview and its print question through the run's desk, as the run shows them; the
  // preview's folder is the run's too, so a reprint leaves no folder behind either.
  const PreviewAnswer answer = ShowPreview(app, report, PreviewFolder(app), "");
  PrintAndSay(app, answer.print, answer.asked, report.PdfPath(), report.PageCount());
  return app.undelivered.empty() ? RunOutcome::kCompleted : RunOutcome::kNotDelivered;
}

}  // namespace tavir
