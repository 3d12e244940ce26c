#include "run/run_journal.h"

#include <ctime>

#include "access/audit_trail.h"
#include "access/settings.h"
#include "outside/base/process.h"
#include "outside/base/stop.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "run/double_pay.h"
#include "run/novelty_links.h"
#include "run/novelty_record.h"
#include "run/pending_novelties.h"
#include "state/concept_param.h"

namespace tavir {
namespace {

// Lines per JLN block: few rows to add, and blocks of a few tens of kilobytes.
constexpr std::int64_t kLinesPerBlock = 256;

std::string Trimmed(const std::string& s) { return RTrim(s); }

// The options that shaped the run's output, as they were given.
std::string OptionsText(const RunOptions& o) {
  std::string text;
  auto add = [&text](const std::string& part) {
    if (!text.empty()) text += ' ';
    text += part;
  };
  if (!o.device.device.empty()) add("--device " + o.device.device);
  if (o.device.copies != 1) add("--copies " + std::to_string(o.device.copies));
  if (o.device.landscape) add("--landscape");
  if (!o.device.font.empty()) add("--font " + o.device.font);
  if (!o.device.paper.empty()) add("--papel " + o.device.paper);
  if (o.print_answer) add("--print");
  if (!o.lines_csv.empty()) add("--lines-csv " + o.lines_csv);
  if (o.dry_run) add("--dry-run");
  if (o.replace) add("--replace");
  if (o.again) add("--again");
  return Cut(text, 255);
}

}  // namespace

RunJournal::RunJournal(App& app) : app_(app), jrn_(app.db), jln_(app.db) {
  // A block of lines goes with the rows of its block of employees, and is refused with them.
  jln_.AddThrough(&app.writes);
}

void RunJournal::Open() {
  started_ = NowText();
  if (app_.options.dry_run) return;
  JrnRecord& r = jrn_.rec;
  r = JrnRecord{};
  r.ACTION = kActionRun;
  r.STATUS = kRunRunning;
  r.STARTED = started_;
  r.PREPARED_BY = Cut(RunActor().name, 40);
  if (Status e = jrn_.Add(); !e.ok()) StopOnRefusal(e, "JRN");
  StatusOr<std::int64_t> id = LastAddedId(app_.db);
  if (!id.ok()) StopOnRefusal(id.status(), "JRN");
  run_ = *id;
  if (Status e = ForgetLeftovers(app_.db, run_); !e.ok()) StopOnRefusal(e, "JNR");
  record_ = std::make_unique<NoveltyRecordWriter>(app_.db, run_, 0, &app_.writes);
}

std::vector<std::string> RunJournal::NoveltyConcepts(RunState& rs) {
  std::vector<std::string> concepts;
  auto add = [&concepts](const std::string& c) {
    const std::string t = RTrim(c);
    if (t.empty()) return;
    for (const auto& have : concepts)
      if (SameText(have, t)) return;
    concepts.push_back(t);
  };
  // Modes 1 and 2 write every concept's novelty under the type's retroactive concept, mode 3
  // under the concept itself; an accumulation novelty goes under the concept's "Frt:CptAcu".
  if (rs.LOC.TIPOLIQ == ConceptMode::kGroupUnderRetroConcept ||
      rs.LOC.TIPOLIQ == ConceptMode::kRetroConceptOnly) {
    add(app_.t.PRT.rec.Cpt_Ret);
  }
  const RtrRecord saved = rs.RTR;
  for (const RtrRecord& row : rs.RTR_LIST) {
    if (rs.LOC.TIPOLIQ == ConceptMode::kGroupUnderOwnConcepts) add(row.CONCEPTO);
    rs.RTR = row;
    if (Upper(RTrim(ConceptParam(rs, app_, "Frt:AfecACU"))) == "S") {
      add(ConceptParam(rs, app_, "Frt:CptAcu"));
    }
  }
  rs.RTR = saved;
  return concepts;
}

std::string RunJournal::EmployeeSelection(const RunState& rs, std::vector<Value>& params) const {
  const PrtRecord& prt = app_.t.PRT.rec;
  if (!IsBlank(prt.AGRUPACION)) {
    params.emplace_back(RTrim(prt.AGRUPACION));
    params.emplace_back(RTrim(prt.DATO));
    return "SELECT EMPLEADO FROM OGR WHERE AGRUPACION = ? AND DATO = ?";
  }
  params.emplace_back(RTrim(prt.Nomina));
  std::string filter =
      "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM " + app_.db.ConcatOperator() + " CLASE_NOM = ?";
  if (Upper(rs.RUN.IncRet) != "S") filter += " AND Estado = ' '";
  return filter;
}

PostingScope RunJournal::Scope(RunState& rs) {
  PostingScope scope;
  scope.run = run_;
  scope.tipo = RTrim(app_.GLO.period.tipo);
  scope.clase = RTrim(app_.GLO.period.clase);
  scope.ano = RTrim(app_.GLO.period.ano);
  scope.mes = RTrim(app_.GLO.period.mes);
  scope.prd = RTrim(app_.GLO.period.prd);
  scope.window_first = rs.RPT.FCHINI;
  scope.window_last = rs.RPT.FCHFNL;
  scope.concepts = NoveltyConcepts(rs);
  scope.employees_sql = EmployeeSelection(rs, scope.employees_params);
  return scope;
}

bool RunJournal::GuardDoublePay(RunState& rs) {
  // An explanation or a comparison with now is a dry run of its own, with nothing to say.
  if (app_.options.again || (app_.options.dry_run && !app_.options.journal_dry_run)) return true;
  scope_ = Scope(rs);
  std::vector<EarlierPay> found;
  if (Status e = FindEarlierPay(app_.db, scope_, found); !e.ok()) StopOnRefusal(e, "JRN");
  if (found.empty()) return true;
  std::int64_t held = 0, paid = 0;
  for (const EarlierPay& run : found) {
    held += run.held;
    paid += run.paid;
  }
  const bool replace = app_.options.replace;
  bool pending = false;
  for (const EarlierPay& run : found) pending = pending || run.pending;
  if (app_.options.dry_run) {
    // A dry run writes nothing and is never held back, but says what a real run would meet.
    app_.boxes.Tell("Corrida anterior",
                    replace && paid == 0 && !pending
                        ? "Una corrida real reemplazaría " + std::to_string(held) +
                              " novedades de corridas anteriores que siguen en NVN"
                        : "Una corrida real se detendría aquí: " + HoldMessage(found, replace));
    return true;
  }
  if (!replace || paid > 0 || pending) {
    app_.boxes.Show("Corrida anterior", HoldMessage(found, replace));
    return false;
  }
  // Replacing: the earlier novelties go at the run's normal end, in the transaction that adds the
  // new ones, so a stopped run (which keeps its trace rows) leaves them where they are.
  replaced_ = std::move(found);
  replaced_run_ = replaced_.front().id;
  replaced_novelties_ = held;
  return true;
}

void RunJournal::Keep(const std::string& empleado, const RunState& rs) {
  lines_ += 1;
  if (!any_line_ || !SameText(empleado, last_employee_)) {
    printed_employees_ += 1;
    last_employee_ = empleado;
    any_line_ = true;
  }
  if (app_.options.dry_run) return;
  block_.Append(empleado, rs);
  if (static_cast<std::int64_t>(block_.lines()) == kLinesPerBlock) FlushLines();
}

void RunJournal::KeepNovelty(const NvnRecord& novelty) {
  if (!record_) return;
  if (Status e = record_->Add(novelty.EMPLEADO, novelty.CONCEPTO); !e.ok()) {
    StopOnRefusal(e, "JNR");
  }
}

void RunJournal::FlushLines() {
  if (block_.lines() == 0 || run_ == 0) return;
  packed_.Pack(block_.text(), ++blocks_, static_cast<std::int64_t>(block_.lines()));
  block_.Clear();
  // Compressed aside, the block joins the rows of its block of employees when that ends.
  if (!aside_) AddPackedLines();
}

void RunJournal::AddPackedLines() {
  JlnRecord& b = jln_.rec;
  while (packed_.Next(b.BLOCK, b.LINE_COUNT, b.ZCSV)) {
    b.RUN = run_;
    Status e = b.ZCSV.empty() ? Status::Failure("no se pudo comprimir un bloque de líneas")
                              : jln_.Add();
    if (!e.ok()) StopOnRefusal(e, "JLN");
  }
}

void RunJournal::WorkAside(SideWork* side) {
  packed_.WorkAside(side);
  if (record_) record_->WorkAside(side);
  aside_ = side != nullptr;
}

void RunJournal::BlockEnds() {
  AddPackedLines();
  if (record_) {
    if (Status e = record_->AddPacked(); !e.ok()) StopOnRefusal(e, "JNR");
  }
}

void RunJournal::FillRow(const RunState& rs, const char* status) {
  JrnRecord& r = jrn_.rec;
  const PrtRecord& prt = app_.t.PRT.rec;
  r = JrnRecord{};
  r.ACTION = kActionRun;
  r.TIPO_NOM = app_.GLO.period.tipo;
  r.CLASE_NOM = app_.GLO.period.clase;
  r.ANO = app_.GLO.period.ano;
  r.MES = app_.GLO.period.mes;
  r.PRD = app_.GLO.period.prd;
  r.CPT_RET = prt.Cpt_Ret;
  r.AGRUP_CPT = prt.Agrup_CPT;
  r.EMP_GROUP = prt.AGRUPACION;
  r.EMP_GROUP_DATA = prt.DATO;
  r.MODE = static_cast<std::int64_t>(rs.LOC.TIPOLIQ);
  r.USER_NAME = app_.GLO.USUARIO;
  r.HOST = HostName();
  r.VERSION = TAVIR_VERSION;
  r.STARTED = started_;
  r.ENDED = NowText();
  r.STATUS = status;
  r.MESSAGE = Cut(app_.boxes.last(), 255);
  // The closing summary's own counts, so that `show` says what the run said.
  r.EMP_READ = app_.counts.employees_read;
  r.EMP_PROCESSED = app_.counts.employees_processed;
  r.EMP_PRINTED = printed_employees_;
  r.LINES = lines_;
  r.NOVELTIES = app_.GLO.NUMERO;
  r.VALUE_TOTAL = app_.GLO.VALORES;
  r.HOURS_TOTAL = app_.GLO.HORAS;
  r.OPTIONS = OptionsText(app_.options);
  r.REF_RUN = replaced_run_;
  r.GONE = replaced_novelties_;
  r.EMPRESA = app_.GLO.EMPRESA;
  r.USUARIO = app_.GLO.USUARIO;
  r.TITINF = rs.LOC.TITINF;
  r.NOMINA = app_.t.NOM.rec.DESCRIPCION;
  r.FECHA = app_.GLO.FECHA;
  r.HORA = app_.GLO.HORA;
  r.DIAINI = rs.RPT.DIAINI;
  r.DIAFIN = rs.RPT.DIAFIN;
  r.FCHINI = rs.RPT.FCHINI;
  r.FCHFNL = rs.RPT.FCHFNL;
  const DeviceGlobals& dvx = app_.DVX;
  r.LANDSCAPE = dvx.LANDSCAPE ? 1 : 0;
  r.SLCFONT = dvx.SLCFONT ? 1 : 0;
  r.FONT_FACE = Trimmed(dvx.TYPEFACE);
  r.FONT_SIZE = dvx.FONTSIZE;
  r.FONT_COLOR = dvx.FONTCOLOR;
  r.FONT_STYLE = dvx.FONTSTYLE;
  r.PREPARED_BY = Cut(RunActor().name, 40);
}

Actor RunJournal::RunActor() const {
  return Actor{app_.options.preparer.empty() ? RTrim(app_.GLO.USUARIO) : app_.options.preparer,
               app_.options.origin};
}

void RunJournal::Audit(const char* status) {
  JrnRecord shown;
  shown.STATUS = status;
  const Status e =
      AppendAudit(app_.db, RunActor(),
                  {kAuditRun, run_, "", StatusWord(shown) + " " + PeriodText(app_.GLO.period)});
  if (!e.ok()) StopOnRefusal(e, "TAVIR_AUDIT");
}

void RunJournal::Complete(const RunState& rs, std::int64_t last_id) {
  if (app_.options.dry_run || run_ == 0) return;
  FlushLines();
  AddPackedLines();
  if (Status e = record_->Flush(); !e.ok()) StopOnRefusal(e, "JNR");
  if (app_.options.approval) {
    CompletePending(rs, last_id);
    return;
  }
  if (!replaced_.empty()) {
    // Only the earlier runs' own: the keys above the start's highest are this run's.
    scope_.last_id = last_id;
    if (Status e = TakeBackHeld(app_.db, scope_, replaced_, run_, replaced_novelties_); !e.ok()) {
      StopOnRefusal(e, "NVN");
    }
  }
  if (Status e = LinkNovelties(app_.db, run_, last_id, app_.GLO.period, app_.GLO.NUMERO); !e.ok()) {
    StopOnRefusal(e, "JNV");
  }
  FillRow(rs, kRunCompleted);
  if (Status e = jrn_.UpdateById(run_); !e.ok()) StopOnRefusal(e, "JRN");
  Audit(kRunCompleted);
}

void RunJournal::CompletePending(const RunState& rs, std::int64_t last_id) {
  // The novelties wait in the journal; what they replace (with --replace) is taken back when the
  // run is approved, so until then the earlier runs' novelties stay where they are.
  std::int64_t moved = 0;
  if (Status e = KeepPending(app_.db, run_, last_id, app_.GLO.period, moved); !e.ok()) {
    StopOnRefusal(e, "JPN");
  }
  replaced_run_ = replaced_novelties_ = 0;
  FillRow(rs, kRunPending);
  if (Status e = jrn_.UpdateById(run_); !e.ok()) StopOnRefusal(e, "JRN");
  Audit(kRunPending);
}

void RunJournal::EndWithout(const RunState& rs, const char* status) {
  if (app_.options.dry_run || run_ == 0) return;
  block_.Clear();
  for (const char* sql : {"DELETE FROM JLN WHERE RUN = ?", "DELETE FROM JNV WHERE RUN = ?",
                          "DELETE FROM JNR WHERE RUN = ?"}) {
    (void)app_.db.Execute(sql, std::vector<Value>{Value(run_)});
  }
  FillRow(rs, status);
  // A run taken back pays nothing and replaces nothing.
  jrn_.rec.NOVELTIES = 0;
  jrn_.rec.VALUE_TOTAL = jrn_.rec.HOURS_TOTAL = 0;
  jrn_.rec.LINES = jrn_.rec.EMP_PRINTED = 0;
  jrn_.rec.REF_RUN = jrn_.rec.GONE = 0;
  (void)jrn_.UpdateById(run_);
  (void)AppendAudit(
      app_.db, RunActor(),
      {kAuditRun, run_, "", StatusWord(jrn_.rec) + " " + PeriodText(app_.GLO.period)});
}

void RunJournal::RecordDryRun(const RunState& rs, const char* status) {
  // A database that cannot be written keeps no row of a dry run either.
  if (!app_.options.dry_run || !app_.options.journal_dry_run || app_.writes_withheld) return;
  if (!app_.db.Begin().ok()) return;
  FillRow(rs, status);
  if (!jrn_.Add().ok()) {
    (void)app_.db.Rollback();
    return;
  }
  const StatusOr<std::int64_t> id = LastAddedId(app_.db);
  if (!id.ok() ||
      !AppendAudit(app_.db, RunActor(),
                   {kAuditRun, *id, "", StatusWord(jrn_.rec) + " " + PeriodText(app_.GLO.period)})
           .ok() ||
      !app_.db.Commit().ok()) {
    (void)app_.db.Rollback();
    return;
  }
  run_ = *id;
}

}  // namespace tavir
