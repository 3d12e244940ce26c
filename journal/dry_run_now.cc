#include "journal/dry_run_now.h"

#include <fstream>
#include <sstream>

#include "outside/base/files.h"
#include "outside/base/text.h"

namespace tavir {

namespace {

// Watches the dry run: keeps its novelties, and with the trace its trace lines and its state at
// each printed line with that line's formula and novelties, for the explanation.
class DryRunWatch : public RunObserver {
 public:
  DryRunWatch(App& app, DryRunCapture& capture, bool trace)
      : app_(app), capture_(capture), trace_(trace) {}

  bool KeepsTrace() const override { return trace_; }
  void TraceLine(const std::string& line) override {
    if (trace_) capture_.trace.push_back(line);
  }
  void FormulaApplied(const FormulaUsed& formula) override {
    if (trace_) formula_ = formula;
  }
  // A concept's novelties follow its printed line: they are that line's.
  void NoveltyAdded(const NvnRecord& n) override {
    capture_.novelties.push_back(n);
    if (trace_ && !capture_.printed.empty()) capture_.printed.back().novelties.push_back(n);
  }
  void LinePrinted(const std::string& empleado, const RunState& rs) override {
    if (!trace_) return;
    std::string row;
    AppendLinesCsvRow(row, empleado, rs);
    std::vector<PrintedLine> line;
    if (!ParseLinesCsvRows(row, line) || line.empty()) return;
    ConceptSnapshot s;
    s.line = std::move(line[0]);
    s.FRT = rs.FRT;
    s.W = rs.W;
    s.HRSRETCPT = rs.LOC.HRSRETCPT;
    s.tag_percent = app_.t.TAG.rec.PORCENTAJE;
    // The line is printed right after its concept's value: the last formula is its own.
    s.formula = formula_;
    capture_.printed.push_back(std::move(s));
  }

 private:
  App& app_;
  DryRunCapture& capture_;
  bool trace_;
  FormulaUsed formula_;
};

}  // namespace

bool DryRunNow(Database& db, const PeriodRequest& period, RunOptions o, bool trace,
               DryRunCapture& capture, std::ostream& err) {
  const std::string dir = MakePrivateTempDir("tavir-dry");
  if (dir.empty()) {
    err << "No se puede crear una carpeta temporal\n";
    return false;
  }
  struct Cleanup {
    std::string dir;
    ~Cleanup() { RemoveTree(dir); }
  } cleanup{dir};
  o.dry_run = true;
  o.journal_dry_run = false;
  o.device = DeviceRequest{};
  o.device.device = "preview";
  o.preview_dir = dir + "/preview";
  o.print_answer = false;
  o.quiet = true;
  o.lines_csv = dir + "/lines.csv";
  o.replace = o.again = false;
  // Where the preview says where its files are: of no interest here.
  std::ostringstream said;
  App app(db, o, nullptr, said, err, false);
  DryRunWatch watch(app, capture, trace);
  if (trace) app.rules.ForceParameter("Frt:Debug", "1");
  app.observer = &watch;
  if (Status positioned = PositionPeriod(app, period); !positioned.ok()) {
    err << positioned.text << '\n';
    // A refused read stops the dry run as it stops a run.
    capture.outcome = static_cast<RunOutcome>(PositionFailureStatus(positioned));
    return capture.outcome == RunOutcome::kStopped;
  }
  capture.outcome = TAVIR(app);
  std::ifstream in(o.lines_csv, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string csv = text.str();
  // The rows after the header.
  const std::size_t header_end = csv.find("\r\n");
  if (header_end != std::string::npos) csv.erase(0, header_end + 2);
  if (!ParseLinesCsvRows(header_end == std::string::npos ? "" : csv, capture.lines)) {
    err << "No se pueden leer las líneas de la prueba\n";
    return false;
  }
  return true;
}

PeriodRequest PeriodOf(const JrnRecord& run) {
  return PeriodRequest{
      {RTrim(run.TIPO_NOM), RTrim(run.CLASE_NOM), RTrim(run.ANO), RTrim(run.MES), RTrim(run.PRD)},
      RTrim(run.EMPRESA),
      RTrim(run.USUARIO)};
}

}  // namespace tavir
