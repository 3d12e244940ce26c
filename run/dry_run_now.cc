#include "run/dry_run_now.h"

#include <fstream>
#include <sstream>

#include "outside/base/files.h"
#include "outside/base/text.h"

namespace tavir {

namespace {

// Keeps the run's state at each printed line, for the explanation.
class SnapshotKeeper : public PrintedLineKeeper {
 public:
  SnapshotKeeper(App& app, std::vector<ConceptSnapshot>& out) : app_(app), out_(out) {}
  // Where the run puts each concept's formula for this keeper.
  std::vector<FormulaUsed>* formulas() { return &formulas_; }
  void Keep(const std::string& empleado, const RunState& rs) override {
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
    if (!formulas_.empty()) s.formula = formulas_.back();
    out_.push_back(std::move(s));
  }

 private:
  App& app_;
  std::vector<ConceptSnapshot>& out_;
  std::vector<FormulaUsed> formulas_;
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
  SnapshotKeeper snapshots(app, capture.printed);
  if (trace) {
    app.rules.ForceParameter("Frt:Debug", "1");
    app.trace_capture = &capture.trace;
    app.line_watch = &snapshots;
    app.formula_capture = snapshots.formulas();
  }
  app.novelty_capture = &capture.novelties;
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
  return PeriodRequest{RTrim(run.TIPO_NOM), RTrim(run.CLASE_NOM), RTrim(run.ANO),    RTrim(run.MES),
                       RTrim(run.PRD),      RTrim(run.EMPRESA),   RTrim(run.USUARIO)};
}

}  // namespace tavir
