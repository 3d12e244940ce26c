#include "cli/journal_access.h"

#include <fstream>
#include <sstream>

#include "outside/base/files.h"
#include "outside/base/text.h"
#include "outside/db/schema_check.h"

namespace tavir {

std::unique_ptr<Database> OpenJournalDatabase(const std::string& target, std::ostream& err) {
  Status error;
  auto db = OpenDatabase(target, false, error);
  if (!db) {
    err << error.text << '\n';
    return nullptr;
  }
  if (Status check = CheckSchema(*db); !check.ok()) {
    err << check.text << '\n';
    return nullptr;
  }
  return db;
}

bool FindRun(Database& db, std::int64_t id, JournalRun& run, std::ostream& err) {
  if (LoadRun(db, id, run)) return true;
  err << "No hay una corrida " << id << " en el diario de corridas de " << db.DisplayName() << '\n';
  return false;
}

std::string PeriodText(const JrnRecord& run) {
  return RTrim(run.TIPO_NOM) + " " + RTrim(run.CLASE_NOM) + " " + RTrim(run.ANO) + "/" +
         RTrim(run.MES) + "/" + RTrim(run.PRD);
}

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

bool DryRunNow(Database& db, RunRequest request, bool trace, DryRunCapture& capture,
               std::ostream& err) {
  const std::string dir = MakePrivateTempDir("tavir-dry");
  if (dir.empty()) {
    err << "No se puede crear una carpeta temporal\n";
    return false;
  }
  struct Cleanup {
    std::string dir;
    ~Cleanup() { RemoveTree(dir); }
  } cleanup{dir};
  RunOptions& o = request.options;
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
  if (!PositionPeriod(app, request, err)) return false;
  capture.outcome = TAVIR(app);
  std::ifstream in(o.lines_csv, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string csv = text.str();
  // The rows after the header.
  const std::size_t header_end = csv.find("\r\n");
  if (header_end != std::string::npos) csv.erase(0, header_end + 2);
  if (!ParseLinesCsvRows(header_end == std::string::npos ? "" : csv, capture.lines)) {
    err << "No se pueden leer las lineas de la prueba\n";
    return false;
  }
  return true;
}

RunRequest SamePeriod(const std::string& db, const JrnRecord& run) {
  RunRequest r;
  r.db = db;
  r.tipo = RTrim(run.TIPO_NOM);
  r.clase = RTrim(run.CLASE_NOM);
  r.ano = RTrim(run.ANO);
  r.mes = RTrim(run.MES);
  r.prd = RTrim(run.PRD);
  r.empresa = RTrim(run.EMPRESA);
  r.usuario = RTrim(run.USUARIO);
  return r;
}

}  // namespace tavir
