/*
 * Keeps the journal of payroll runs: one JRN row for a run, its printed lines and its novelties,
 * and the reading, listing and reversing of runs afterwards. Open adds the row and takes its key;
 * Keep and KeepNovelty gather lines and novelties while the employees go by; Complete or
 * EndWithout then rewrites that same row with the outcome and totals. GuardDoublePay has to come
 * before Complete, since it leaves behind the scope and the earlier runs to be replaced. A dry run
 * skips these writes and gets at most one row, from RecordDryRun. The free functions work from
 * stored rows, and RevertRun takes a run's novelties out of NVN and adds a second JRN row that
 * points at the first.
 */
#include "run/journal.h"

#include <ctime>

#include "access/audit_trail.h"
#include "access/settings.h"
#include "outside/base/compressor.h"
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

// A refused query and an empty result both give 0, so callers read 0 as no key, no run or no
// novelties. Where a refusal must be told apart, QueryNumber is the one to use.
std::int64_t FirstWhole(Database& db, std::string_view sql, std::span<const Value> params) {
  std::unique_ptr<Cursor> rows;
  if (!db.Query(sql, params, rows).ok() || !rows->Next()) return 0;
  return table_detail::ValueToWhole(rows->Get(0));
}

std::string Trimmed(const std::string& s) { return RTrim(s); }

double FirstReal(Database& db, std::string_view sql, std::span<const Value> params) {
  std::unique_ptr<Cursor> rows;
  if (!db.Query(sql, params, rows).ok() || !rows->Next()) return 0;
  return table_detail::ValueToReal(rows->Get(0));
}

// The surrogate key this connection added last.
std::int64_t LastAddedId(Database& db) {
  // Both statements answer for the connection's latest insert, whatever its table, so this has to
  // be called right after the Add whose key is wanted, before anything else is inserted.
  return FirstWhole(
      db, db.Kind() == "postgresql" ? "SELECT lastval()" : "SELECT last_insert_rowid()", {});
}

// The options that shaped the run's output, as they were given.
std::string OptionsText(const RunOptions& o) {
  // Only what differs from the defaults is written: two copies with --replace give "--copies 2
  // --replace", and a run without options gives an empty text.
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

// A reversal's row is stored with the completed status, so ACTION has to be tested before STATUS,
// or every reversal would read "completada". A status without a word here comes back as stored,
// trimmed.
std::string StatusWord(const JrnRecord& run) {
  if (SameText(run.ACTION, kActionRevert)) return "reversion";
  const std::string s = RTrim(run.STATUS);
  if (s == kRunCompleted) return "completada";
  if (s == kRunCancelled) return "cancelada";
  if (s == kRunStopped) return "detenida";
  if (s == kRunDry) return "prueba";
  if (s == kRunRunning) return "en curso";
  if (s == kRunPending) return "pendiente";
  if (s == kRunRejected) return "rechazada";
  return s;
}

// Differs from StatusWord only in the accent of the reversal's word.
std::string StatusShown(const JrnRecord& run) {
  if (SameText(run.ACTION, kActionRevert)) return "reversión";
  return StatusWord(run);
}

// Only cancelled and stopped rows are left out. Running, pending, rejected and dry runs pass, and
// so do reversals, whose status is completed.
bool HasFigures(const JrnRecord& run) {
  return !SameText(run.STATUS, kRunCancelled) && !SameText(run.STATUS, kRunStopped);
}

// A reversal stores what it took back as a positive sum, so the sign makes the pair add up to what
// stayed: a run of 500 whose reversal found 400 still in NVN gives 500 - 400 = 100.
double SignedValue(const JrnRecord& run) {
  return SameText(run.ACTION, kActionRevert) ? -run.VALUE_TOTAL : run.VALUE_TOTAL;
}

double SignedHours(const JrnRecord& run) {
  return SameText(run.ACTION, kActionRevert) ? -run.HOURS_TOTAL : run.HOURS_TOTAL;
}

std::string PeriodText(const JrnRecord& run) {
  return RTrim(run.TIPO_NOM) + " " + RTrim(run.CLASE_NOM) + " " + RTrim(run.ANO) + "/" +
         RTrim(run.MES) + "/" + RTrim(run.PRD);
}

// The parts go in exactly as given, so two callers meet on the same lock only if they pass them
// with the same padding. The bars keep "1" followed by "12" apart from "11" followed by "2".
std::string PeriodLockKey(const std::string& tipo, const std::string& clase, const std::string& ano,
                          const std::string& mes, const std::string& prd) {
  return "TAVIR " + tipo + "|" + clase + "|" + ano + "|" + mes + "|" + prd;
}

// Leaves the period out on purpose: runs of different periods can pay the same novelties through
// overlapping windows, so they have to wait for each other too. Trimming lets a padded column and
// a typed value give the same key.
std::string PostingLockKey(const std::string& tipo, const std::string& clase) {
  return "TAVIR posting " + RTrim(tipo) + "|" + RTrim(clase);
}

// Meant for a key just given to a new JRN row: rows left under the same number would otherwise
// count as the new run's. JNR names runs in two columns, so it is cleared by both. The first
// refusal ends the work and is returned.
Status ForgetLeftovers(Database& db, std::int64_t id) {
  const std::vector<Value> params = {Value(id)};
  for (const char* sql :
       {"DELETE FROM JLN WHERE RUN = ?", "DELETE FROM JNV WHERE RUN = ?",
        "DELETE FROM JNR WHERE RUN = ?", "DELETE FROM JNR WHERE SOURCE_RUN = ?"}) {
    if (Status e = db.Execute(sql, params); !e.ok()) return e;
  }
  return Status::Ok();
}

RunJournal::RunJournal(App& app) : app_(app), jrn_(app.db), jln_(app.db) {
  // A block of lines goes with the rows of its block of employees, and is refused with them.
  jln_.AddThrough(&app.writes);
}

// The row goes in as running before the outcome is known, and the later methods update it by run_.
// The start time is taken even for a dry run, because RecordDryRun writes it through FillRow.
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
  run_ = LastAddedId(app_.db);
  // A key of 0 must stop the run here: FlushLines, Complete and EndWithout take 0 to mean that
  // there is no journal row and would return without writing.
  if (run_ == 0) StopOnRefusal(Status{-1, "sin número de corrida"}, "JRN");
  if (Status e = ForgetLeftovers(app_.db, run_); !e.ok()) StopOnRefusal(e, "JNR");
  record_ = std::make_unique<NoveltyRecordWriter>(app_.db, run_, 0, &app_.writes);
}

// Lists each concept once, blanks left out. In mode 3 with rows A and B, where B has "Frt:AfecACU"
// at S and "Frt:CptAcu" at C, the result is A, B, C.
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
  // ConceptParam gets the run's state and not a concept, so each row is put in rs.RTR before
  // asking. The row that was there is put back at the end, since the run goes on with this same
  // state.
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

// Gives the statement and adds its values in the order of the question marks. An employee group
// wins over the payroll and takes its members whatever their Estado. Otherwise Nomina is matched
// against type and class joined, so "M" and "01" match "M01", and employees with a non-blank
// Estado are left out unless IncRet is S.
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

// last_id keeps its -1 here, as the run has added nothing yet; Complete sets it before the scope
// is used to take novelties back.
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

// True lets the run go on; false means that it was held back and the clerk has been told why. With
// --again the search is not made at all, so nothing is set aside for replacement either.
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
  // Replacing is all or nothing. With --replace, 40 held and 0 paid goes on, while 39 held and 1
  // paid is held back: the paid one has left NVN and cannot be taken back, so it would be paid
  // twice. One earlier run pending approval is enough to hold the run back.
  if (!replace || paid > 0 || pending) {
    app_.boxes.Show("Corrida anterior", HoldMessage(found, replace));
    return false;
  }
  // Replacing: the earlier novelties go at the run's normal end, in the transaction that adds the
  // new ones, so a stopped run (which keeps its trace rows) leaves them where they are.
  replaced_ = std::move(found);
  // The runs come newest first and REF_RUN has room for one key, so it names the newest of those
  // replaced.
  replaced_run_ = replaced_.front().id;
  replaced_novelties_ = held;
  return true;
}

// Counts in a dry run as well, since its row shows the same figures. An employee is counted
// whenever the name differs from the line before, so an employee's lines must come together: A, A,
// B counts 2, but A, B, A would count 3.
void RunJournal::Keep(const std::string& empleado, const RunState& rs) {
  lines_ += 1;
  if (!any_line_ || !SameText(empleado, last_employee_)) {
    printed_employees_ += 1;
    last_employee_ = empleado;
    any_line_ = true;
  }
  if (app_.options.dry_run) return;
  block_.Append(empleado, rs);
  // A run of 600 lines gives blocks of 256, 256 and 88 lines; the last one is short and is written
  // by the FlushLines in Complete.
  if (static_cast<std::int64_t>(block_.lines()) == kLinesPerBlock) FlushLines();
}

void RunJournal::KeepNovelty(const NvnRecord& novelty) {
  // The writer is made at the end of Open, so a dry run has none and records nothing.
  if (!record_) return;
  if (Status e = record_->Add(novelty.EMPLEADO, novelty.CONCEPTO); !e.ok()) {
    StopOnRefusal(e, "JNR");
  }
}

void RunJournal::FlushLines() {
  if (block_.lines() == 0 || run_ == 0) return;
  JlnRecord& b = jln_.rec;
  b.RUN = run_;
  // LoadLines puts the lines back in order by this number, so it has to grow with each block.
  b.BLOCK = ++blocks_;
  b.LINE_COUNT = static_cast<std::int64_t>(block_.lines());
  b.ZCSV.clear();
  // The text is compressed and then written as Base64 into ZCSV; LoadLines undoes the two steps in
  // the opposite order, so a change here needs its match there and leaves stored blocks to think
  // of.
  Status e = compressor_.Zlib(block_.text(), packed_)
                 ? Status::Ok()
                 : Status::Failure("no se pudo comprimir un bloque de líneas");
  if (e.ok()) {
    AppendBase64(b.ZCSV, packed_);
    e = jln_.Add();
  }
  // Emptied before a refusal is raised, so that the same lines cannot be written a second time.
  block_.Clear();
  if (!e.ok()) StopOnRefusal(e, "JLN");
}

// Builds the whole row afresh, dropping what Open put in it. Whatever must survive from the start,
// such as the start time and the preparer, therefore has to be set again here.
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
  // In a run's row these two columns hold the run it replaced and how many novelties it took back.
  // In a reversal's row they hold the run reverted and how many of its novelties were no longer in
  // NVN.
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

// A preparer named in the options wins over the run's own USUARIO.
Actor RunJournal::RunActor() const {
  return Actor{app_.options.preparer.empty() ? RTrim(app_.GLO.USUARIO) : app_.options.preparer,
               app_.options.origin};
}

// StatusWord wants a whole row, so a blank one is given just the status. A refused audit entry
// stops the run, whereas EndWithout lets it pass.
void RunJournal::Audit(const char* status) {
  JrnRecord shown;
  shown.STATUS = status;
  const Status e =
      AppendAudit(app_.db, RunActor(),
                  {kAuditRun, run_, "", StatusWord(shown) + " " + PeriodText(app_.GLO.period)});
  if (!e.ok()) StopOnRefusal(e, "TAVIR_AUDIT");
}

// `last_id` is the highest NVN key from before the run's own novelties: with 1000, those from 1001
// on are this run's. Lines and novelty records still in memory are written first, for both the
// approved and the pending end. JRN is filled last because it needs the number of novelties really
// taken back.
void RunJournal::Complete(const RunState& rs, std::int64_t last_id) {
  if (app_.options.dry_run || run_ == 0) return;
  FlushLines();
  if (Status e = record_->Flush(); !e.ok()) StopOnRefusal(e, "JNR");
  if (app_.options.approval) {
    CompletePending(rs, last_id);
    return;
  }
  if (!replaced_.empty()) {
    // Only the earlier runs' own: the keys above the start's highest are this run's.
    scope_.last_id = last_id;
    // The guard's count dates from the start of the run. TakeBackHeld overwrites it with how many
    // really went, which FillRow then stores in GONE: 40 counted and 38 still there gives 38.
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
  // Nothing has been replaced yet. With REF_RUN filled in, ReplacedBy would already name this run
  // as the replacement of one whose novelties are still in NVN.
  replaced_run_ = replaced_novelties_ = 0;
  FillRow(rs, kRunPending);
  if (Status e = jrn_.UpdateById(run_); !e.ok()) StopOnRefusal(e, "JRN");
  Audit(kRunPending);
}

// Ends a run that posts nothing: its lines and novelty records go, and its JRN row stays to tell
// what happened. Refusals are passed over here, so one failed statement does not keep the next
// from being tried.
void RunJournal::EndWithout(const RunState& rs, const char* status) {
  if (app_.options.dry_run || run_ == 0) return;
  block_.Clear();
  for (const char* sql : {"DELETE FROM JLN WHERE RUN = ?", "DELETE FROM JNV WHERE RUN = ?",
                          "DELETE FROM JNR WHERE RUN = ?"}) {
    (void)app_.db.Execute(sql, std::vector<Value>{Value(run_)});
  }
  // FillRow writes the counters as they stand, so the zeroes have to come after it. The employees
  // read and processed are kept.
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

// Adds the single row of a dry run in a transaction of its own, together with its audit entry. A
// failure takes both back and is not reported, so it does not change the dry run's result.
void RunJournal::RecordDryRun(const RunState& rs, const char* status) {
  // A database that cannot be written keeps no row of a dry run either.
  if (!app_.options.dry_run || !app_.options.journal_dry_run || app_.writes_withheld) return;
  if (!app_.db.Begin().ok()) return;
  FillRow(rs, status);
  if (!jrn_.Add().ok()) {
    (void)app_.db.Rollback();
    return;
  }
  const std::int64_t id = LastAddedId(app_.db);
  if (!AppendAudit(app_.db, RunActor(),
                   {kAuditRun, id, "", StatusWord(jrn_.rec) + " " + PeriodText(app_.GLO.period)})
           .ok() ||
      !app_.db.Commit().ok()) {
    (void)app_.db.Rollback();
    return;
  }
  // Set only after the commit, so that run_ never names a row that was rolled back.
  run_ = id;
}

// Gives the newest runs first, at most `limit` of them; blank filter fields do not restrict. The
// column names come from the fixed table below and the values are bound. A run that LoadRun cannot
// read is left out without failing the list.
Status ListRuns(Database& db, const RunListFilter& filter, std::vector<JournalRun>& runs) {
  std::string sql = "SELECT ID FROM JRN WHERE 1 = 1";
  std::vector<Value> params;
  const std::pair<const char*, const std::string*> fields[] = {
      {"TIPO_NOM", &filter.tipo}, {"CLASE_NOM", &filter.clase}, {"ANO", &filter.ano},
      {"MES", &filter.mes},       {"PRD", &filter.prd},         {"STATUS", &filter.status}};
  for (const auto& [column, value] : fields) {
    if (IsBlank(*value)) continue;
    sql += std::string(" AND ") + column + " = ?";
    params.emplace_back(RTrim(*value));
  }
  sql += " ORDER BY ID DESC";
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, params, rows); !e.ok()) return e;
  std::vector<std::int64_t> ids;
  while (rows->Next() && static_cast<int>(ids.size()) < filter.limit) {
    ids.push_back(table_detail::ValueToWhole(rows->Get(0)));
  }
  // The cursor is closed before LoadRun sends its own queries on the same connection.
  rows.reset();
  for (std::int64_t id : ids) {
    JournalRun run;
    if (LoadRun(db, id, run)) runs.push_back(std::move(run));
  }
  return Status::Ok();
}

// False stands both for a run that does not exist and for a refused read; `run` is filled only on
// true.
bool LoadRun(Database& db, std::int64_t id, JournalRun& run) {
  Table<JrnRecord> jrn(db);
  if (!jrn.Send("SELECT * FROM JRN WHERE ID = ?", std::vector<Value>{Value(id)}).ok()) {
    return false;
  }
  StatusOr<bool> row = jrn.Next();
  if (!row.ok() || !*row) return false;
  run.id = id;
  run.rec = jrn.rec;
  while (row.ok() && *row) row = jrn.Next();
  return true;
}

// A block that cannot be unpacked or parsed makes the result false, but the blocks after it are
// still read, so `lines` may hold part of the run. A refused read ends at once.
bool LoadLines(Database& db, std::int64_t id, std::vector<PrintedLine>& lines) {
  Table<JlnRecord> jln(db);
  if (!jln.Send("SELECT * FROM JLN WHERE RUN = ? ORDER BY BLOCK", std::vector<Value>{Value(id)})
           .ok()) {
    return false;
  }
  bool ok = true;
  std::string packed, text;
  for (StatusOr<bool> row = jln.Next();; row = jln.Next()) {
    if (!row.ok()) return false;
    if (!*row) break;
    if (!FromBase64(jln.rec.ZCSV, packed) || !Unzlib(packed, text) ||
        !ParseCompactLines(text, lines)) {
      ok = false;
    }
  }
  return ok;
}

// Adds data rows only, without a header, and leaves `csv` untouched unless every block could be
// read.
bool LoadLinesCsv(Database& db, std::int64_t id, std::string& csv) {
  std::vector<PrintedLine> lines;
  if (!LoadLines(db, id, lines)) return false;
  for (const PrintedLine& l : lines) AppendPrintedLineRow(csv, l);
  return true;
}

// The HeldNovelties that takes only the database gives the FROM text; this one counts. A run that
// added 40 novelties, 15 of them since consumed by a payroll, gives 25.
std::int64_t HeldNovelties(Database& db, std::int64_t id) {
  const std::vector<Value> by_run = {Value(id)};
  return FirstWhole(db, "SELECT COUNT(*)" + HeldNovelties(db) + " WHERE j.ID = ?", by_run);
}

HeldTotals HeldNoveltyTotals(Database& db, std::int64_t id) {
  const std::vector<Value> by_run = {Value(id)};
  const std::string held = HeldNovelties(db) + " WHERE j.ID = ?";
  HeldTotals t;
  t.count = FirstWhole(db, "SELECT COUNT(*)" + held, by_run);
  t.value = FirstReal(db, "SELECT SUM(n.VALOR)" + held, by_run);
  t.hours = FirstReal(db, "SELECT SUM(n.HORAS)" + held, by_run);
  return t;
}

// Reversals use REF_RUN too, so the action has to be part of the search, here and in RevertedBy. A
// result of 0 means none.
std::int64_t ReplacedBy(Database& db, std::int64_t id) {
  const std::vector<Value> params = {Value(std::string(kActionRun)), Value(id)};
  return FirstWhole(db, "SELECT MIN(ID) FROM JRN WHERE ACTION = ? AND REF_RUN = ?", params);
}

std::int64_t RevertedBy(Database& db, std::int64_t id) {
  const std::vector<Value> params = {Value(std::string(kActionRevert)), Value(id)};
  return FirstWhole(db, "SELECT MIN(ID) FROM JRN WHERE ACTION = ? AND REF_RUN = ?", params);
}

// An empty text means that the run may be reverted. The first two tests go by the row as loaded;
// only the last one asks the database again, and that is what the second call inside RevertRun's
// transaction relies on.
std::string RevertRefusal(Database& db, const JournalRun& run) {
  const std::string id = std::to_string(run.id);
  if (!SameText(run.rec.ACTION, kActionRun)) {
    return "La corrida " + id + " es una reversion: no tiene novedades que revertir";
  }
  if (!SameText(run.rec.STATUS, kRunCompleted)) {
    return "La corrida " + id + " no se completo (" + StatusWord(run.rec) +
           "): no tiene novedades que revertir";
  }
  if (std::int64_t by = RevertedBy(db, run.id); by != 0) {
    return "La corrida " + id + " ya fue revertida (reversión " + std::to_string(by) + ")";
  }
  return "";
}

namespace {

// The first column of a statement's first row, or 0 without a row; a refusal is returned.
Status QueryNumber(Database& db, std::string_view sql, std::span<const Value> params,
                   double& number) {
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, params, rows); !e.ok()) return e;
  number = rows->Next() ? table_detail::ValueToReal(rows->Get(0)) : 0;
  // A read that fails looks like a missing row to Next, so the cursor's error decides. Otherwise a
  // refusal would pass as 0 novelties.
  return rows->error();
}

// In the open transaction: the reversal `reversal` of run `id` records the run's novelties still
// in NVN as taken back, and takes them out of NVN.
Status TakeBackRun(Database& db, std::int64_t id, std::int64_t reversal) {
  const std::vector<Value> by_run = {Value(id)};
  const std::string held = HeldNovelties(db) + " WHERE j.ID = ?";
  std::unique_ptr<Cursor> rows;
  // Recorded before they are deleted: afterwards this same selection would find nothing to record.
  if (Status e = db.Query("SELECT n.EMPLEADO, n.CONCEPTO" + held + " ORDER BY n.ID", by_run, rows);
      !e.ok()) {
    return e;
  }
  NoveltyRecordWriter record(db, reversal, id);
  while (rows->Next()) {
    if (Status e = record.Add(table_detail::ValueToText(rows->Get(0)),
                              table_detail::ValueToText(rows->Get(1)));
        !e.ok()) {
      return e;
    }
  }
  if (Status e = rows->error(); !e.ok()) return e;
  rows.reset();
  if (Status e = record.Flush(); !e.ok()) return e;
  // Uses the same text and key as the selection above, so what is deleted is picked by the same
  // rule as what was recorded.
  return db.Execute("DELETE FROM NVN WHERE ID IN (SELECT n.ID" + held + ")", by_run);
}

}  // namespace

Status RevertRun(Database& db, std::int64_t id, const std::string& user, RevertResult& result) {
  // Without a person and a reason, a reversal is refused where approval is in force: it needs
  // an aprobador and a reason, which this form cannot name.
  StatusOr<bool> approval = ApprovalSetting(db);
  // A setting that cannot be read refuses the reversal; it is not taken to mean that no approval
  // is needed.
  if (!approval.ok()) return approval.status();
  if (*approval) {
    return Status::Failure(
        "Con la aprobación exigida, una reversión necesita una cuenta con el rol aprobador y un "
        "motivo: tavir revert " +
        std::to_string(id) + " --motivo TEXTO");
  }
  return RevertRun(db, id, RevertBy{user, Actor{user, ""}, ""}, result);
}

// Takes the payroll's posting lock first, then opens the transaction, checks again, counts, adds
// the reversal's row and only then empties NVN. A refusal after Begin rolls everything back, so
// NVN and the journal change together or not at all.
Status RevertRun(Database& db, std::int64_t id, const RevertBy& by, RevertResult& result) {
  const std::string& user = by.user;
  JournalRun run;
  if (!LoadRun(db, id, run)) {
    return Status::Failure("No hay una corrida " + std::to_string(id) +
                           " en el diario de corridas");
  }
  if (std::string refusal = RevertRefusal(db, run); !refusal.empty()) {
    return Status::Failure(refusal);
  }
  // No run of the payroll counts these novelties while they go.
  if (Status e = db.LockPosting(PostingLockKey(run.rec.TIPO_NOM, run.rec.CLASE_NOM),
                                !IsBlank(run.rec.EMP_GROUP));
      !e.ok()) {
    return e;
  }
  // Declared once the lock is held, so that each later return releases it, after the commit or the
  // rollback has been done.
  struct PostingRelease {
    Database& db;
    ~PostingRelease() { db.ReleasePosting(); }
  } release{db};
  if (Status e = db.Begin(); !e.ok()) return e;
  auto refused = [&db](const Status& e) {
    (void)db.Rollback();
    return e;
  };
  // Asked again inside the transaction: another reversal may have ended meanwhile.
  if (std::string refusal = RevertRefusal(db, run); !refusal.empty()) {
    return refused(Status::Failure(refusal));
  }
  const std::vector<Value> by_run = {Value(id)};
  // What the run added, as it counted them.
  const std::int64_t linked = run.rec.NOVELTIES;
  const std::string held = HeldNovelties(db) + " WHERE j.ID = ?";
  // Has to be read before TakeBackRun, which removes the very rows counted here.
  double present = 0, value = 0, hours = 0;
  for (auto [sql, number] : {std::pair{"SELECT COUNT(*)", &present},
                             {"SELECT SUM(n.VALOR)", &value},
                             {"SELECT SUM(n.HORAS)", &hours}}) {
    if (Status e = QueryNumber(db, sql + held, by_run, *number); !e.ok()) return refused(e);
  }
  Table<JrnRecord> jrn(db);
  JrnRecord& r = jrn.rec;
  // Starts as a copy, so the reversal keeps the run's period, titles and dates; what differs is
  // overwritten below. The original row is not touched: that it was reverted is known only through
  // this row's REF_RUN.
  r = run.rec;
  r.ACTION = kActionRevert;
  r.STATUS = kRunCompleted;
  r.USER_NAME = user;
  r.HOST = HostName();
  r.VERSION = TAVIR_VERSION;
  r.STARTED = r.ENDED = NowText();
  r.REF_RUN = id;
  r.NOVELTIES = static_cast<std::int64_t>(present);
  r.VALUE_TOTAL = value;
  r.HOURS_TOTAL = hours;
  // With 40 novelties added and 25 still in NVN, the reversal shows 25 taken back and 15 gone.
  r.GONE = linked - r.NOVELTIES;
  r.LINES = r.EMP_PRINTED = r.EMP_READ = r.EMP_PROCESSED = 0;
  r.OPTIONS = "";
  r.MESSAGE = "Revierte la corrida " + std::to_string(id);
  r.PREPARED_BY = Cut(by.actor.name, 40);
  r.DECIDED_BY = r.DECIDED = "";
  r.REASON = Cut(by.reason, 255);
  if (Status e = jrn.Add(); !e.ok()) return refused(e);
  result.reversal = LastAddedId(db);
  if (result.reversal == 0) return refused(Status{-1, "sin número de reversión"});
  // Must come before TakeBackRun, which files its JNR rows under this same key and would lose them
  // if the clearing came later.
  if (Status e = ForgetLeftovers(db, result.reversal); !e.ok()) return refused(e);
  if (Status e = TakeBackRun(db, id, result.reversal); !e.ok()) return refused(e);
  if (Status e = AppendAudit(db, by.actor,
                             {kAuditRevert, id, "",
                              "reversión " + std::to_string(result.reversal) +
                                  (by.reason.empty() ? "" : ": " + by.reason)});
      !e.ok()) {
    return refused(e);
  }
  if (Status e = db.Commit(); !e.ok()) return refused(e);
  // These figures are set only after the commit. The reversal's number is set earlier and may
  // belong to a row rolled back, so `result` counts only with an Ok status.
  result.taken_back = r.NOVELTIES;
  result.already_gone = r.GONE;
  return Status::Ok();
}

}  // namespace tavir
