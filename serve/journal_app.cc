/*
 * Answers the page's requests about the journal's runs: lists, lines, comparisons, explanations,
 * downloads, pictures and reprints, and the approval, rejection or reversal of a run. Route ties
 * each path to a handler wrapped with the right it needs; the handler takes the run's number from
 * the path, asks journal_ and turns the result into JSON or a file. Approving and reverting go in
 * two steps: a GET describes the effect, and the POST can carry back the count that was shown,
 * which is handed to journal_ with the order. Comparisons share Sides, which loads the two sets of
 * lines before anything is compared.
 */
#include "serve/journal_app.h"

#include <algorithm>
#include <functional>

#include "journal/dry_run_now.h"
#include "journal/journal_sheets.h"
#include "output/lines_sheet.h"
#include "output/run_picture.h"
#include "outside/base/decimal.h"
#include "outside/base/number_style.h"
#include "outside/base/text.h"
#include "outside/sheet/spanish_csv.h"
#include "outside/sheet/xlsx_writer.h"
#include "outside/web/json.h"
#include "serve/web_fields.h"

namespace tavir {
namespace {

using web::HttpRequest;
using web::HttpResponse;
using web::Json;

// The devices a reprint goes to.
const std::vector<std::string> kReprintDevices = {"pantalla", "impresora", "disco"};
// At most this many changed lines of a comparison are sent; the totals count them all.
constexpr std::size_t kShownChanges = 500;
// The page size of Lines. Further pages are asked for with desde, such as 100 or 200, not with a
// larger count.
constexpr int kLinesPerPage = 100;

// An employee or concept code as the page sends it: at most 20 letters, digits, blanks, dots,
// dashes and underscores (matched against the run's own lines, never put into SQL).
bool IsCode(const std::string& text) {
  // An empty text passes, since all_of holds for no characters; a caller that needs a code, as
  // Explain does for the employee, must test for that itself. The ranges are plain ASCII, so
  // accented letters do not pass.
  return text.size() <= 20 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  c == ' ' || c == '.' || c == '-' || c == '_';
         });
}

// A search as the page sends it: at most 60 bytes of printable text (matched against the run's
// own lines in memory, never put into SQL).
bool IsSearch(const std::string& text) {
  // The cast matters where char is signed: the bytes of an accented letter in UTF-8 would be
  // negative and fail the test against 0x20. Such a letter also counts as two of the 60 bytes. An
  // empty search passes.
  return text.size() <= 60 && std::all_of(text.begin(), text.end(), [](char c) {
           return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
         });
}

// Group 1 is the run, and group 2 the other run of a comparison. A route without the group gives
// -1, as the workbook of all the runs does.
std::int64_t PathNumber(const HttpRequest& req, std::size_t group) {
  return req.matches.size() > group ? WholeNumber(req.matches[group]) : -1;
}

// Builds the links of an entry to other runs; a number of 0 means no link. A reversal names just
// the run it takes back. A run joins what applies: with REF_RUN 4 and replaced_by 9 the note is
// "reemplaza la corrida 4; reemplazada por la corrida 9".
std::string Note(const JournalEntry& e) {
  const JrnRecord& r = e.run.rec;
  if (SameText(r.ACTION, kActionRevert)) return "revierte la corrida " + std::to_string(r.REF_RUN);
  std::string note;
  if (r.REF_RUN != 0) note = "reemplaza la corrida " + std::to_string(r.REF_RUN);
  if (e.replaced_by != 0) {
    // The separator and the text would both be character pointers, which cannot be added; making
    // one a std::string lets the sum compile. The same holds for the next part.
    note += (note.empty() ? "" : "; ") + std::string("reemplazada por la corrida ") +
            std::to_string(e.replaced_by);
  }
  if (e.reverted_by != 0) {
    note += (note.empty() ? "" : "; ") + std::string("revertida (reversión ") +
            std::to_string(e.reverted_by) + ")";
  }
  return note;
}

// List and Show both send this object, so a key changed here changes in the table and in the
// detail.
Json EntryJson(const JournalEntry& e, const NumberStyle& style) {
  const JrnRecord& r = e.run.rec;
  const bool is_run = SameText(r.ACTION, kActionRun);
  // The two ways of naming concepts are joined when both are present: a CPT_RET of 45 with an
  // AGRUP_CPT of 7 gives "45, agrupación 7".
  std::string concepts = RTrim(r.CPT_RET);
  if (!IsBlank(r.AGRUP_CPT)) {
    concepts += (concepts.empty() ? "" : ", ") + std::string("agrupación ") + RTrim(r.AGRUP_CPT);
  }
  // A run that was cancelled or stopped wrote nothing: it has no figures (null); a reversal's
  // take back what its run added, so they are negative.
  const bool figures = HasFigures(r);
  auto figure = [figures](const Json& value) { return figures ? value : Json(); };
  // tiene_reporte must keep the same test as Reprint, a run that is completed or pending, or the
  // page would offer a reprint that is answered with 409. revertible and no_revertible both come
  // from refusal, where empty means the entry can be reverted. vigentes does not pass through
  // figure, so it is sent as it stands even when the other figures are null.
  return Json::Object()
      .Set("numero", e.run.id)
      .Set("accion", is_run ? "corrida" : "reversion")
      .Set("estado", StatusWord(r))
      .Set("estado_texto", StatusShown(r))
      .Set("nota", Note(e))
      .Set("tipo", RTrim(r.TIPO_NOM))
      .Set("clase", RTrim(r.CLASE_NOM))
      .Set("ano", RTrim(r.ANO))
      .Set("mes", RTrim(r.MES))
      .Set("prd", RTrim(r.PRD))
      .Set("usuario", RTrim(r.USER_NAME))
      .Set("inicio", DateTime(RTrim(r.STARTED), style))
      .Set("fin", DateTime(RTrim(r.ENDED), style))
      .Set("conceptos", concepts)
      .Set("con_cifras", figures)
      .Set("leidos", figure(r.EMP_READ))
      .Set("procesados", figure(r.EMP_PROCESSED))
      .Set("impresos", figure(r.EMP_PRINTED))
      .Set("lineas", figure(r.LINES))
      .Set("novedades", figure(r.NOVELTIES))
      .Set("vigentes", e.held)
      .Set("valor", figure(SignedValue(r)))
      .Set("horas", figure(SignedHours(r)))
      .Set("mensaje", RTrim(r.MESSAGE))
      .Set("tiene_reporte",
           is_run && (SameText(r.STATUS, kRunCompleted) || SameText(r.STATUS, kRunPending)))
      .Set("pendiente", is_run && SameText(r.STATUS, kRunPending))
      .Set("preparada_por", RTrim(r.PREPARED_BY))
      .Set("decidida_por", RTrim(r.DECIDED_BY))
      .Set("decidida", RTrim(r.DECIDED))
      .Set("motivo", RTrim(r.REASON))
      .Set("revertible", e.refusal.empty())
      .Set("no_revertible", e.refusal);
}

// The runs a pending run replaces, for a sentence: "la corrida 1", "las corridas 4 y 1".
std::string RunsNamed(const std::vector<EarlierPay>& runs) {
  // Callers pass at least one run, as an empty list would leave the plural with no number after
  // it.
  std::string text = runs.size() == 1 ? "la corrida " : "las corridas ";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The first number has no separator, the last takes " y " and those between take a comma: 7, 4
    // and 1 give "las corridas 7, 4 y 1". With two runs the second is also the last, so no comma
    // appears.
    text += (i == 0 ? "" : i + 1 == runs.size() ? " y " : ", ") + std::to_string(runs[i].id);
  }
  return text;
}

// What approving a pending run would do, for its detail and for the confirmation: the novelties
// it posts and what it replaces (the novelties of earlier runs it takes back from NVN).
Json ApprovalJson(const JournalEntry& entry, const ApprovalPreview& p, const NumberStyle& style) {
  // Show and AskApprove both use this, so the detail and the confirmation say the same thing. The
  // figures under novedades, valor and horas are what would be posted; retira is what would be
  // taken back.
  const JrnRecord& r = entry.run.rec;
  Json replaces = Json::Array();
  std::int64_t taken = 0;
  std::string counts;
  for (std::size_t i = 0; i < p.replaces.size(); ++i) {
    const EarlierPay& e = p.replaces[i];
    replaces.Push(Json::Object().Set("numero", e.id).Set("retira", e.held));
    // The sum goes out as retira, the number that Decide accepts back as the confirmation.
    taken += e.held;
    // The counts follow the order in which RunsNamed lists the runs, so that they can be read in
    // pairs. Runs 4 and 1 holding 10 and 5 give "las corridas 4 y 1: se retirarán de NVN 10 y 5 de
    // sus novedades (15 en total)".
    counts += (i == 0 ? "" : i + 1 == p.replaces.size() ? " y " : ", ") + Count(e.held, style);
  }
  std::string effect = "Pasarán a NVN " + Count(p.posts.count, style) + " novedades: valor " +
                       Money(p.posts.value, style) + ", horas " + Hours(p.posts.hours, style) + ".";
  if (p.replaces.empty()) {
    effect += " No retira novedades de otra corrida.";
  } else {
    effect += " Reemplaza " + RunsNamed(p.replaces) + ": se retirarán de NVN " + counts +
              " de sus novedades" +
              (p.replaces.size() > 1 ? " (" + Count(taken, style) + " en total)" : "") + ".";
  }
  const std::string id = std::to_string(entry.run.id);
  // A filled held_back is the reason the run cannot be approved. It takes the place of the effect
  // in texto and of the question in pregunta, and makes aprobable false; the figures are sent all
  // the same.
  const std::string text = p.held_back.empty() ? effect : p.held_back;
  return Json::Object()
      .Set("numero", entry.run.id)
      .Set("aprobable", p.held_back.empty())
      .Set("novedades", p.posts.count)
      .Set("valor", p.posts.value)
      .Set("horas", p.posts.hours)
      .Set("reemplaza", replaces)
      .Set("retira", taken)
      .Set("texto", text)
      .Set("pregunta", p.held_back.empty()
                           ? "¿Aprobar la corrida " + id + " (período " + PeriodText(r) +
                                 ", preparada por " + RTrim(r.PREPARED_BY) + ")? " + effect
                           : text);
}

// ChangedColumns names columns by these keys, so a key renamed here must be renamed there too.
// Explain does not use them: it labels the same figures with its own words.
Json LineJson(const PrintedLine& l) {
  return Json::Object()
      .Set("empleado", RTrim(l.EMPLEADO))
      .Set("nombre", RTrim(l.APENMB))
      .Set("concepto", RTrim(l.CONCEPTO))
      .Set("descripcion", RTrim(l.DESCRIPCION))
      .Set("factor", l.FCTBSC)
      .Set("slrant", l.SLRANT)
      .Set("slract", l.SLRACT)
      .Set("horant", l.HORANTCPT)
      .Set("horact", l.HORACTCPT)
      .Set("horas", l.HORPGDCPT)
      .Set("pagado", l.VLRPGDCPT)
      .Set("total", l.VLRTTLCPT)
      .Set("reajuste", l.VLRRETCPT);
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. The empty text at the end covers a value outside the listed kinds.
const char* ChangeName(LineChange::Kind kind) {
  switch (kind) {
    case LineChange::Kind::kAdded:
      return "agregada";
    case LineChange::Kind::kRemoved:
      return "quitada";
    case LineChange::Kind::kChanged:
      return "cambiada";
  }
  return "";
}

// Every line of a run at once, for a download.
constexpr int kAllLines = 1 << 30;
constexpr char kXlsxType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The fields of a lines query.
const std::vector<std::string> kLineFields = {"buscar", "empleado", "concepto",
                                              "vista",  "orden",    "desc"};

// The search, view and order of the lines as the page sends them; false when a value is not one.
bool ReadLineQuery(const HttpRequest& req, LineQuery& q) {
  // q is filled before it is checked, so after a false it must not be used. from and count are not
  // touched here and belong to the caller. Unknown field names are not noticed either; callers
  // refuse them first with OnlyFields.
  q.search.words = req.Param("buscar");
  q.search.empleado = req.Param("empleado");
  q.search.concepto = req.Param("concepto");
  const std::string view = req.Param("vista");
  if (!IsOneOf(view, {"", "lineas", "concepto", "empleado"})) return false;
  // An absent vista and "lineas" both end as the lines view. The view must be settled before the
  // order, because both the default order and the list of accepted orders depend on it.
  q.view = view == "concepto"   ? LineQuery::View::kByConcept
           : view == "empleado" ? LineQuery::View::kByEmployee
                                : LineQuery::View::kLines;
  const bool lines = q.view == LineQuery::View::kLines;
  // The default applies when the field is absent; an orden that was sent, even empty, is checked
  // as it stands.
  q.order = req.HasParam("orden") ? req.Param("orden") : lines ? "empleado" : "codigo";
  const std::string desc = req.Param("desc");
  // An order is checked against the list of its own view, so one that suits the lines can be
  // refused for the sums.
  if (!IsSearch(q.search.words) || !IsCode(q.search.empleado) || !IsCode(q.search.concepto) ||
      !IsOneOf(q.order, lines ? LineOrders() : SumOrders()) || !IsOneOf(desc, {"", "si"})) {
    return false;
  }
  q.descending = desc == "si";
  return true;
}

// Serves the rows of a grouped view as well as the totals of Lines, so the totals object has the
// same keys as a row.
Json SumJson(const LineSum& s) {
  return Json::Object()
      .Set("codigo", s.code)
      .Set("nombre", s.name)
      .Set("lineas", s.lines)
      .Set("horas", s.horas)
      .Set("pagado", s.pagado)
      .Set("total", s.total)
      .Set("reajuste", s.reajuste);
}

// The columns of a line, as LineJson names them, that differ between two lines.
Json ChangedColumns(const PrintedLine& a, const PrintedLine& b) {
  // Texts are compared without their trailing blanks, so padding alone is not a change. Figures
  // are compared exactly, with no tolerance: a difference too small to show once rounded still
  // names its column. The employee and concept codes are not compared, as DiffJson shows a changed
  // line under a single pair of them.
  Json changed = Json::Array();
  const std::pair<const char*, bool> columns[] = {
      {"nombre", RTrim(a.APENMB) != RTrim(b.APENMB)},
      {"descripcion", RTrim(a.DESCRIPCION) != RTrim(b.DESCRIPCION)},
      {"factor", a.FCTBSC != b.FCTBSC},
      {"slrant", a.SLRANT != b.SLRANT},
      {"slract", a.SLRACT != b.SLRACT},
      {"horant", a.HORANTCPT != b.HORANTCPT},
      {"horact", a.HORACTCPT != b.HORACTCPT},
      {"horas", a.HORPGDCPT != b.HORPGDCPT},
      {"pagado", a.VLRPGDCPT != b.VLRPGDCPT},
      {"total", a.VLRTTLCPT != b.VLRTTLCPT},
      {"reajuste", a.VLRRETCPT != b.VLRRETCPT},
  };
  for (const auto& [name, differs] : columns) {
    if (differs) changed.Push(name);
  }
  return changed;
}

// before and after are Json and not numbers because one side may have no run: Diff passes two run
// numbers, DiffNow a number and the word "ahora".
Json DiffJson(const RunDiff& diff, const Json& before, const Json& after) {
  Json changes = Json::Array();
  // With 1,200 changes the first 500 are sent and total_cambios still says 1,200, so the page can
  // tell that the list was cut.
  for (std::size_t i = 0; i < diff.changes.size() && i < kShownChanges; ++i) {
    const LineChange& c = diff.changes[i];
    // An added line exists just in after; removed and changed lines are named from before.
    const PrintedLine& named = c.kind == LineChange::Kind::kAdded ? c.after : c.before;
    Json one = Json::Object()
                   .Set("cambio", ChangeName(c.kind))
                   .Set("empleado", RTrim(named.EMPLEADO))
                   .Set("nombre", RTrim(named.APENMB))
                   .Set("concepto", RTrim(named.CONCEPTO));
    // antes is missing for an added line and despues for a removed one; columnas needs both sides,
    // so it comes with changed lines alone.
    if (c.kind != LineChange::Kind::kAdded) one.Set("antes", LineJson(c.before));
    if (c.kind != LineChange::Kind::kRemoved) one.Set("despues", LineJson(c.after));
    if (c.kind == LineChange::Kind::kChanged)
      one.Set("columnas", ChangedColumns(c.before, c.after));
    changes.Push(one);
  }
  return Json::Object()
      .Set("antes", before)
      .Set("despues", after)
      .Set("lineas_antes", static_cast<std::int64_t>(diff.lines_before))
      .Set("lineas_despues", static_cast<std::int64_t>(diff.lines_after))
      .Set("sin_cambio", static_cast<std::int64_t>(diff.unchanged))
      .Set("total_cambios", static_cast<std::int64_t>(diff.changes.size()))
      .Set("total_antes", diff.total_before)
      .Set("total_despues", diff.total_after)
      .Set("cambios", changes);
}

// A file to download under `name`.
void Attach(HttpResponse& res, std::string bytes, const char* type, const std::string& name) {
  // name goes between quotes in the header as it is, so it must hold no quote or line break; the
  // callers build it from fixed words and run numbers. no-store keeps payroll figures out of
  // browser caches.
  res.content_type = type;
  res.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
  res.headers.emplace_back("Cache-Control", "no-store");
  res.body = std::move(bytes);
}

// A picture: shown, never run (it holds no script, and may hold none).
void Picture(HttpResponse& res, std::string svg) {
  res.content_type = "image/svg+xml; charset=utf-8";
  // This counts when the picture is opened by its own address, where a browser treats an SVG as a
  // document: loads of every kind are barred, and inline styles are the one exception.
  res.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; style-src 'unsafe-inline'");
  res.headers.emplace_back("Cache-Control", "no-store");
  res.body = std::move(svg);
}

}  // namespace

// usuario is used when a reversal is written: Revert passes it, with the signed-in person, to
// PageRights::RunUser.
JournalApp::JournalApp(JournalView& journal, RunBoard& board, Catalog& catalog, PageRights& rights,
                       std::string usuario, const NumberStyle& style)
    : journal_(journal),
      board_(board),
      catalog_(catalog),
      rights_(rights),
      usuario_(std::move(usuario)),
      style_(style) {}

// The handlers registered here capture this, so the JournalApp must outlive the server's use of
// them.
void JournalApp::Route(web::HttpServer& server) {
  // At most nine digits, so the largest number, 999999999, fits a 32-bit int. The parentheses make
  // the run group 1 for PathNumber, and a comparison's second number group 2.
  const std::string run = "/api/diario/(\\d{1,9})";
  // The word cannot match the digits of the other comparison path, so the two kinds of route do
  // not overlap.
  const std::string now = run + "/diferencias/ahora";
  // Fits handlers that take just the request and the response. Those with a further flag, such as
  // Decide or LinesSheet, are wrapped in a lambda that fixes it.
  auto on = [this](Right right, void (JournalApp::*method)(const HttpRequest&, HttpResponse&)) {
    return rights_.Guarded(
        right, [this, method](const HttpRequest& q, HttpResponse& r) { (this->*method)(q, r); });
  };
  server.Get("/api/diario", on(Right::kRead, &JournalApp::List));
  server.Get(run, on(Right::kRead, &JournalApp::Show));
  server.Get(run + "/lineas", on(Right::kRead, &JournalApp::Lines));
  server.Get(run + "/diferencias/(\\d{1,9})", on(Right::kRead, &JournalApp::Diff));
  server.Get(now, on(Right::kRead, &JournalApp::DiffNow));
  server.Get(run + "/explicacion", on(Right::kRead, &JournalApp::Explain));
  // The preview needs the same right as the reversal itself, and likewise for the approval below.
  server.Get(run + "/revertir", on(Right::kRevert, &JournalApp::AskRevert));
  server.Post(run + "/revertir", on(Right::kRevert, &JournalApp::Revert));
  // A POST because it starts work, yet reading rights are enough, as it does not change the run.
  server.Post(run + "/reimprimir", on(Right::kRead, &JournalApp::Reprint));
  server.Get(run + "/aprobar", on(Right::kApprove, &JournalApp::AskApprove));
  // Approving and rejecting share Decide and the same right; the flag tells them apart.
  server.Post(run + "/aprobar",
              rights_.Guarded(Right::kApprove, [this](const HttpRequest& q, HttpResponse& r) {
                Decide(q, r, true);
              }));
  server.Post(run + "/rechazar",
              rights_.Guarded(Right::kApprove, [this](const HttpRequest& q, HttpResponse& r) {
                Decide(q, r, false);
              }));
  // Downloads: read rights, and a row of the audit trail for each file that went out.
  auto download = [this](std::function<void(const HttpRequest&, HttpResponse&)> handler) {
    return rights_.Guarded(Right::kRead, [this, handler](const HttpRequest& q, HttpResponse& r) {
      handler(q, r);
      // The handler runs first, since its status shows whether there is a file. A refusal, sent
      // with a code such as 400, 404, 409 or 500, leaves no row.
      if (r.status != 200) return;
      if (const std::optional<Person> person = rights_.PersonOf(q)) {
        // The text after the last slash names the file: "/api/diario/12/lineas.xlsx" gives
        // "lineas.xlsx", recorded with run 12. The list of all runs has no number in its path, so
        // its -1 is raised to 0. The result of Record is dropped: the file is already in the
        // response, and a failed row does not hold it back.
        const std::string file = q.path.substr(q.path.rfind('/') + 1);
        (void)rights_.Record(
            PageRights::ActorOf(*person, q),
            {kAuditDownload, std::max<std::int64_t>(0, PathNumber(q, 1)), "", file});
      }
    });
  };
  // Paths are regular expressions, so the dot is escaped; a bare one would match any character.
  server.Get("/api/diario\\.xlsx",
             download([this](const HttpRequest& q, HttpResponse& r) { RunsWorkbook(q, r); }));
  server.Get(run + "/lineas\\.xlsx",
             download([this](const HttpRequest& q, HttpResponse& r) { LinesSheet(q, r, false); }));
  server.Get(run + "/lineas-es\\.csv",
             download([this](const HttpRequest& q, HttpResponse& r) { LinesSheet(q, r, true); }));
  server.Get(
      run + "/diferencias/(\\d{1,9})\\.xlsx",
      download([this](const HttpRequest& q, HttpResponse& r) { DiffWorkbook(q, r, false); }));
  server.Get(now + "\\.xlsx",
             download([this](const HttpRequest& q, HttpResponse& r) { DiffWorkbook(q, r, true); }));
  // The pictures are wrapped with Guarded and not with download, so showing one adds no download
  // row to the audit trail.
  server.Get(run + "/grafico\\.svg",
             rights_.Guarded(Right::kRead,
                             [this](const HttpRequest& q, HttpResponse& r) { RunPicture(q, r); }));
  server.Get(run + "/diferencias/(\\d{1,9})/grafico\\.svg",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& q, HttpResponse& r) {
               DiffPicture(q, r, false);
             }));
  server.Get(now + "/grafico\\.svg",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& q, HttpResponse& r) {
               DiffPicture(q, r, true);
             }));
}

// Loads both sides of a comparison for Diff, DiffNow, DiffWorkbook and DiffPicture. The path's
// first run is before; after is either the path's second run or the lines worked out now. a and b
// may be used just when the status is ok, since a failure can leave one or both unloaded.
Status JournalApp::Sides(const HttpRequest& req, bool now, Sides_& sides) {
  sides.before = PathNumber(req, 1);
  sides.before_name = "corrida " + std::to_string(sides.before);
  if (Status s = journal_.RunLines(sides.before, sides.a); !s.ok()) return s;
  // Here sides.after is not set, as there is no second run; callers must write "ahora" where they
  // would write its number.
  if (now) {
    sides.after_name = "ahora";
    // Any value other than "si" counts as no. DiffNow refuses other values beforehand.
    return journal_.NowLines(sides.before, req.Param("otra-vez") == "si", sides.b);
  }
  sides.after = PathNumber(req, 2);
  sides.after_name = "corrida " + std::to_string(sides.after);
  return journal_.RunLines(sides.after, sides.b);
}

// Takes no fields at all: the workbook holds the same entries that List shows, without a filter.
void JournalApp::RunsWorkbook(const HttpRequest& req, HttpResponse& res) {
  if (!req.params.empty()) return Refuse(res, 400, "Campo no válido en la solicitud");
  std::vector<JournalEntry> entries;
  if (Status s = journal_.Runs(board_.Ended(), board_.UnderWay(), entries); !s.ok()) {
    return Refuse(res, 500, s.text);
  }
  // RunsTable takes bare journal runs, so the entries' replaced_by, reverted_by and refusal are
  // not passed on to the workbook.
  std::vector<JournalRun> runs;
  for (const JournalEntry& e : entries) runs.push_back(e.run);
  StatusOr<std::string> book = sheet::XlsxBytes("Corridas del diario", {RunsTable(runs)});
  if (!book.ok()) return Refuse(res, 500, book.status().text);
  Attach(res, std::move(book).value(), kXlsxType, "corridas.xlsx");
}

// Gives the lines as a workbook or as a Spanish CSV. The search of the page still applies, so a
// filtered table downloads as filtered lines.
void JournalApp::LinesSheet(const HttpRequest& req, HttpResponse& res, bool spanish_csv) {
  if (!OnlyFields(req, kLineFields)) return Refuse(res, 400, "Campo no válido en la solicitud");
  LineQuery q;
  if (!ReadLineQuery(req, q)) return Refuse(res, 400, "Filtro u orden no válido");
  // The lines the page's table holds, in its order, whichever view it shows.
  if (q.view != LineQuery::View::kLines) {
    q.view = LineQuery::View::kLines;
    q.order = "empleado";
    q.descending = false;
  }
  // 1 << 30 is 1,073,741,824, which still fits a 32-bit int. It lifts the limit of 100 that Lines
  // sets on a page.
  q.count = kAllLines;
  const std::int64_t id = PathNumber(req, 1);
  LinePage page;
  if (Status s = journal_.Lines(id, q, page); !s.ok()) return Refuse(res, 404, s.text);
  const std::string name = "Corrida " + std::to_string(id);
  const std::string file = "corrida-" + std::to_string(id) + "-lineas";
  // A CSV holds a single table, so the totals by concept and by employee go just into the
  // workbook.
  if (spanish_csv) {
    return Attach(res, sheet::SpanishCsv(LinesTable(page.lines, name)), "text/csv; charset=utf-8",
                  file + ".csv");
  }
  // The totals are worked out from the lines just read, so with a search they agree with the first
  // sheet and not with the whole run.
  StatusOr<std::string> book =
      sheet::XlsxBytes(name, {LinesTable(page.lines, name), ConceptTotalsTable(page.lines),
                              EmployeeTotalsTable(page.lines)});
  if (!book.ok()) return Refuse(res, 500, book.status().text);
  Attach(res, std::move(book).value(), kXlsxType, file + ".xlsx");
}

void JournalApp::DiffWorkbook(const HttpRequest& req, HttpResponse& res, bool now) {
  if (!OnlyFields(req, {"otra-vez"})) return Refuse(res, 400, "Campo no válido en la solicitud");
  Sides_ sides;
  // Compared with now, any failure is answered with 409, even one in reading the stored run;
  // between two stored runs it is 404. DiffPicture and DiffNow keep to the same codes.
  if (Status s = Sides(req, now, sides); !s.ok()) return Refuse(res, now ? 409 : 404, s.text);
  const RunDiff diff = DiffLines(*sides.a, *sides.b);
  const std::string& a = sides.before_name;
  const std::string& b = sides.after_name;
  // Comparing 12 with 15 gives the title "Corrida 12 comparada con corrida 15" and the file
  // "corridas-12-15.xlsx"; against the present it is "corridas-12-ahora.xlsx".
  StatusOr<std::string> book =
      sheet::XlsxBytes("Corrida " + std::to_string(sides.before) + " comparada con " + b,
                       {DiffTable(diff, a, b), DiffSummaryTable(diff, a, b)});
  if (!book.ok()) return Refuse(res, 500, book.status().text);
  Attach(res, std::move(book).value(), kXlsxType,
         "corridas-" + std::to_string(sides.before) + "-" +
             (now ? std::string("ahora") : std::to_string(sides.after)) + ".xlsx");
}

void JournalApp::RunPicture(const HttpRequest& req, HttpResponse& res) {
  if (!req.params.empty()) return Refuse(res, 400, "Campo no válido en la solicitud");
  const std::int64_t id = PathNumber(req, 1);
  JournalEntry entry;
  // The entry is read for the period in the title, and the lines for the drawing; if either is
  // missing there is no picture.
  if (Status s = journal_.Entry(id, entry); !s.ok()) return Refuse(res, 404, s.text);
  std::shared_ptr<const std::vector<PrintedLine>> lines;
  if (Status s = journal_.RunLines(id, lines); !s.ok()) return Refuse(res, 404, s.text);
  Picture(res,
          RunPictureSvg(*lines, "Corrida " + std::to_string(id) + ": " + PeriodText(entry.run.rec),
                        "grafico-" + std::to_string(id), style_));
}

void JournalApp::DiffPicture(const HttpRequest& req, HttpResponse& res, bool now) {
  if (!OnlyFields(req, {"otra-vez"})) return Refuse(res, 400, "Campo no válido en la solicitud");
  Sides_ sides;
  if (Status s = Sides(req, now, sides); !s.ok()) return Refuse(res, now ? 409 : 404, s.text);
  // The number is read just when there is a second run, as Sides leaves it unset for now.
  const std::string b = now ? std::string("ahora") : std::to_string(sides.after);
  Picture(res, ComparisonPictureSvg(
                   *sides.a, *sides.b, sides.before_name, sides.after_name,
                   "Corrida " + std::to_string(sides.before) + " comparada con " + sides.after_name,
                   "comparacion-" + std::to_string(sides.before) + "-" + b, style_));
}

// Approves or rejects a pending run. The checks go from the cheapest to the most binding: the
// fields, the person, the account, and last the journal, which has the final word. Apart from the
// lookups of person and account, nothing is asked of the journal until these have passed.
void JournalApp::Decide(const HttpRequest& req, HttpResponse& res, bool approve) {
  // Each decision accepts just its own field, so a motivo sent with an approval is refused and not
  // silently lost.
  if (!OnlyFields(req, std::vector<std::string>{approve ? "retira" : "motivo"})) {
    return Refuse(res, 400, "Campo no válido en la solicitud");
  }
  // What the page's confirmation named as taken back from NVN; it must still be so.
  std::optional<std::int64_t> confirmed;
  // Without the field, confirmed stays empty and Approve gets no count to hold to. That differs
  // from 0, which confirms that nothing would be taken back.
  if (approve && req.HasParam("retira")) {
    confirmed = WholeNumber(req.Param("retira"));
    if (*confirmed < 0) return Refuse(res, 400, "Campo no válido en la solicitud");
  }
  // The right was checked on the way in, but the decision also has to be tied to a person, so the
  // person is looked up here.
  const std::optional<Person> person = rights_.PersonOf(req);
  if (!person) return Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
  // Approve and Reject take an Account and not just a name. The lookup has three outcomes: a
  // failed read gives 500, a person without an account gives 403, and otherwise the account is
  // used.
  const StatusOr<std::optional<Account>> account =
      rights_.WithDatabase([&](Database& db) { return FindAccount(db, person->name); });
  if (!account.ok()) return Refuse(res, 500, account.status().text);
  if (!account->has_value()) {
    return Refuse(res, 403, "Aprobar o rechazar necesita una cuenta con el rol aprobador");
  }
  const std::int64_t id = PathNumber(req, 1);
  if (approve) {
    ApprovalResult result;
    // The two stars go through the status and then the optional, both tested above. A refusal by
    // the journal is answered with 409.
    if (Status s = journal_.Approve(id, **account, req.remote_addr, result, confirmed); !s.ok()) {
      return Refuse(res, 409, s.text);
    }
    Answer(res, Json::Object()
                    .Set("novedades", result.posted)
                    .Set("texto", "Corrida " + std::to_string(id) + " aprobada: " +
                                      std::to_string(result.posted) + " novedades en NVN"));
    return;
  }
  const std::string reason = req.Param("motivo");
  // Tested before the journal is asked, so a rejection without a usable reason changes nothing.
  if (IsBlank(reason) || reason.size() > 255) {
    return Refuse(res, 400, "Un rechazo necesita un motivo (hasta 255 caracteres)");
  }
  if (Status s = journal_.Reject(id, **account, req.remote_addr, reason); !s.ok()) {
    return Refuse(res, 409, s.text);
  }
  Answer(res, Json::Object().Set("texto", "Corrida " + std::to_string(id) +
                                              " rechazada: sus novedades no pasaron a NVN"));
}

void JournalApp::List(const HttpRequest&, HttpResponse& res) {
  std::vector<JournalEntry> runs;
  if (Status s = journal_.Runs(board_.Ended(), board_.UnderWay(), runs); !s.ok())
    return Refuse(res, 500, s.text);
  Json list = Json::Array();
  for (const JournalEntry& e : runs) list.Push(EntryJson(e, style_));
  // The runs of this server still under way: not in the journal as finished yet.
  Json live = Json::Array();
  // Runs come from two sources: the journal gives corridas, the board gives en_curso.
  for (const auto& run : board_.All()) {
    // The view is taken once, so the phase tested and the fields sent come from the same look at a
    // run that may be moving on.
    const WebRunView v = run->View();
    // Sent as well, a finished run could appear both here and among the journal's runs.
    if (v.phase == WebRunPhase::kFinished) continue;
    live.Push(Json::Object()
                  .Set("id", v.id)
                  .Set("diario", static_cast<std::int64_t>(v.journal_run))
                  .Set("reimpresion_de", static_cast<std::int64_t>(v.reprint_of))
                  .Set("prueba", v.dry_run)
                  .Set("fase", v.phase == WebRunPhase::kPreview ? "vista_previa" : "corriendo")
                  .Set("paginas", v.page_count)
                  .Set("tipo", v.period.tipo)
                  .Set("clase", v.period.clase)
                  .Set("ano", v.period.ano)
                  .Set("mes", v.period.mes)
                  .Set("prd", v.period.prd));
  }
  Answer(res, Json::Object().Set("corridas", list).Set("en_curso", live));
}

void JournalApp::Show(const HttpRequest& req, HttpResponse& res) {
  JournalEntry entry;
  if (Status s = journal_.Entry(PathNumber(req, 1), entry); !s.ok()) {
    return Refuse(res, 404, s.text);
  }
  // The detail starts as the same object as the row in List; a pending run gets one more key.
  Json shown = EntryJson(entry, style_);
  // A pending run says, before anyone decides, what its approval would post and replace.
  if (SameText(entry.run.rec.STATUS, kRunPending)) {
    ApprovalPreview preview;
    // A preview that fails just leaves aprobacion out, so the rest of the detail can still be
    // read. AskApprove answers the same failure with 409.
    if (Status s = journal_.PreviewApproval(entry.run.id, preview); s.ok()) {
      shown.Set("aprobacion", ApprovalJson(entry, preview, style_));
    }
  }
  Answer(res, shown);
}

// Describes an approval without carrying it out; Decide does that on the POST of the same path.
void JournalApp::AskApprove(const HttpRequest& req, HttpResponse& res) {
  if (!req.params.empty()) return Refuse(res, 400, "Campo no válido en la solicitud");
  JournalEntry entry;
  if (Status s = journal_.Entry(PathNumber(req, 1), entry); !s.ok()) {
    return Refuse(res, 404, s.text);
  }
  ApprovalPreview preview;
  // Whether the run is pending is not tested here but left to PreviewApproval. A run that is held
  // back for a reason is not a failure: it is answered normally, with aprobable false and the
  // reason as text.
  if (Status s = journal_.PreviewApproval(entry.run.id, preview); !s.ok()) {
    return Refuse(res, 409, s.text);
  }
  Answer(res, ApprovalJson(entry, preview, style_));
}

void JournalApp::Lines(const HttpRequest& req, HttpResponse& res) {
  // A copy, because desde belongs to paging alone; LinesSheet uses the shared list and so refuses
  // it.
  std::vector<std::string> fields = kLineFields;
  fields.push_back("desde");
  if (!OnlyFields(req, fields)) return Refuse(res, 400, "Campo no válido en la solicitud");
  LineQuery q;
  // from and count are set here since ReadLineQuery leaves them alone. A negative from is refused
  // together with the other values below.
  q.from = req.HasParam("desde") ? WholeNumber(req.Param("desde")) : 0;
  q.count = kLinesPerPage;
  if (!ReadLineQuery(req, q) || q.from < 0) return Refuse(res, 400, "Filtro u orden no válido");
  LinePage page;
  if (Status s = journal_.Lines(PathNumber(req, 1), q, page); !s.ok()) {
    return Refuse(res, 404, s.text);
  }
  // lines and sums are both sent, in whichever view; vista tells the page which one to show.
  Json lines = Json::Array();
  for (const PrintedLine& l : page.lines) lines.Push(LineJson(l));
  Json sums = Json::Array();
  for (const LineSum& s : page.sums) sums.Push(SumJson(s));
  Json concepts = Json::Array();
  // Just the code and the name of each concept are sent, without its figures.
  for (const LineSum& c : page.concepts) {
    concepts.Push(Json::Object().Set("codigo", c.code).Set("descripcion", c.name));
  }
  // The view goes back in the words ReadLineQuery accepts, so a request without vista gets
  // "lineas".
  const char* view = q.view == LineQuery::View::kByConcept    ? "concepto"
                     : q.view == LineQuery::View::kByEmployee ? "empleado"
                                                              : "lineas";
  // desde is the start the journal reports in the page, which the client should use in place of
  // the one it asked for.
  Answer(res, Json::Object()
                  .Set("total", page.total)
                  .Set("filtradas", page.matching)
                  .Set("filas", page.rows)
                  .Set("desde", page.from)
                  .Set("vista", view)
                  .Set("lineas", lines)
                  .Set("sumas", sums)
                  .Set("totales", SumJson(page.sum))
                  .Set("conceptos", concepts));
}

void JournalApp::Diff(const HttpRequest& req, HttpResponse& res) {
  if (!req.params.empty()) return Refuse(res, 400, "Campo no válido en la solicitud");
  Sides_ sides;
  if (Status s = Sides(req, false, sides); !s.ok()) return Refuse(res, 404, s.text);
  // The order of the path decides the signs: in /5/diferencias/8 a line found just in run 8 is
  // "agregada", and with the numbers swapped it is "quitada".
  Answer(res, DiffJson(DiffLines(*sides.a, *sides.b), sides.before, sides.after));
}

void JournalApp::DiffNow(const HttpRequest& req, HttpResponse& res) {
  // Just "si" or nothing is accepted, so a mistyped value is refused and not taken for a no.
  if (!OnlyFields(req, {"otra-vez"}) || !IsOneOf(req.Param("otra-vez"), {"", "si"})) {
    return Refuse(res, 400, "Campo no válido en la solicitud");
  }
  Sides_ sides;
  if (Status s = Sides(req, true, sides); !s.ok()) return Refuse(res, 409, s.text);
  // The word stands where Diff sends the second run's number.
  Answer(res, DiffJson(DiffLines(*sides.a, *sides.b), sides.before, "ahora"));
}

void JournalApp::Explain(const HttpRequest& req, HttpResponse& res) {
  if (!OnlyFields(req, {"empleado", "concepto"})) {
    return Refuse(res, 400, "Campo no válido en la solicitud");
  }
  const std::string empleado = req.Param("empleado"), concepto = req.Param("concepto");
  // The employee is required, but the concept may be empty, since IsCode accepts that; the first
  // line found for the employee is then the one explained.
  if (empleado.empty() || !IsCode(empleado) || !IsCode(concepto)) {
    return Refuse(res, 400, "Empleado o concepto no válido");
  }
  const std::int64_t id = PathNumber(req, 1);
  // Only a line the run printed is explained: the codes are the run's own.
  LineQuery q;
  q.search.empleado = empleado;
  q.search.concepto = concepto;
  // One line is enough; matching tells whether there was any.
  q.count = 1;
  LinePage page;
  if (Status s = journal_.Lines(id, q, page); !s.ok()) return Refuse(res, 404, s.text);
  // Must come before lines[0], which does not exist when nothing matched.
  if (page.matching == 0) return Refuse(res, 404, "La corrida no tiene esa línea");
  const PrintedLine& line = page.lines[0];
  std::string text;
  std::vector<std::string> steps;
  // The codes passed on are those of the line found, not of the request, so an empty concepto has
  // become a real concept by now. A line that exists but cannot be explained gives 409, unlike the
  // 404 for a line that is not there.
  if (Status s =
          journal_.Explain(id, RTrim(line.EMPLEADO), RTrim(line.CONCEPTO), style_, text, &steps);
      !s.ok()) {
    return Refuse(res, 409, s.text);
  }
  // The line's own figures in full, beside the rounded ones of the text.
  Json exact = Json::Array();
  const std::pair<const char*, double> figures[] = {{"Factor", line.FCTBSC},
                                                    {"Salario hora anterior", line.SLRANT},
                                                    {"Salario hora actual", line.SLRACT},
                                                    {"Horas antes del cambio", line.HORANTCPT},
                                                    {"Horas después del cambio", line.HORACTCPT},
                                                    {"Horas pagadas", line.HORPGDCPT},
                                                    {"Valor pagado", line.VLRPGDCPT},
                                                    {"Total", line.VLRTTLCPT},
                                                    {"Reajuste", line.VLRRETCPT}};
  for (const auto& [label, value] : figures) {
    // The figures go out as text made by FormatNumber, which is not given style_, unlike the
    // explanation above.
    exact.Push(Json::Object().Set("nombre", label).Set("valor", FormatNumber(value)));
  }
  Json step_list = Json::Array();
  for (const std::string& st : steps) step_list.Push(st);
  Answer(res, Json::Object().Set("texto", text).Set("exactas", exact).Set("pasos", step_list));
}

void JournalApp::AskRevert(const HttpRequest& req, HttpResponse& res) {
  JournalEntry entry;
  HeldTotals held;
  // Fills the entry and what NVN still holds of it, without reverting anything.
  if (Status s = journal_.PreviewRevert(PathNumber(req, 1), entry, held); !s.ok()) {
    return Refuse(res, 404, s.text);
  }
  const JrnRecord& r = entry.run.rec;
  std::string text;
  // A run that cannot be reverted is still a normal answer: revertible is false and texto holds
  // the reason.
  if (!entry.refusal.empty()) {
    text = entry.refusal;
  } else {
    text = "Se retirarán de NVN " + Count(held.count, style_) + " novedades de la corrida " +
           std::to_string(entry.run.id) + " (período " + PeriodText(r) + ", del " +
           DateTime(RTrim(r.STARTED), style_) + ", usuario " + RTrim(r.USER_NAME) + "): valor " +
           Money(held.value, style_) + ", horas " + Hours(held.hours, style_) + ".";
    // A run that posted 120 novelties and still holds 100 has 20 gone, and the text adds "20 de
    // sus 120 novedades ya no están". With none gone the sentence is left out.
    const std::int64_t gone = r.NOVELTIES - held.count;
    if (gone > 0) {
      text += " " + Count(gone, style_) + " de sus " + Count(r.NOVELTIES, style_) +
              " novedades ya no están (consumidas por una nómina o reemplazadas).";
    }
  }
  // vigentes is the count Revert expects back as its confirmation.
  Answer(res, Json::Object()
                  .Set("numero", entry.run.id)
                  .Set("revertible", entry.refusal.empty())
                  .Set("vigentes", held.count)
                  .Set("valor", held.value)
                  .Set("horas", held.hours)
                  .Set("texto", text));
}

void JournalApp::Revert(const HttpRequest& req, HttpResponse& res) {
  if (!OnlyFields(req, {"vigentes", "motivo"})) {
    return Refuse(res, 400, "Campo no válido en la solicitud");
  }
  // The count the user was shown by AskRevert. Unlike retira in Decide it is required, and it goes
  // to the journal as the expected number; 0 is accepted.
  const int expected = WholeNumber(req.Param("vigentes"));
  if (expected < 0) return Refuse(res, 400, "Falta la confirmación de lo que se retira");
  const std::string reason = req.Param("motivo");
  if (IsBlank(reason) || reason.size() > 255) {
    return Refuse(res, 400, "Una reversión necesita un motivo (hasta 255 caracteres)");
  }
  // Looked up because the reversal records who made it; without a person it is not attempted.
  const std::optional<Person> person = rights_.PersonOf(req);
  if (!person) return Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
  const std::int64_t id = PathNumber(req, 1);
  RevertResult result;
  // Keeps three things together for the journal: the user the reversal runs under, the person who
  // acted, and the reason.
  const RevertBy by{PageRights::RunUser(*person, usuario_), PageRights::ActorOf(*person, req),
                    reason};
  if (Status s = journal_.Revert(id, expected, by, result); !s.ok()) {
    return Refuse(res, 409, s.text);
  }
  // A reversal has a journal number of its own, distinct from the run's; both appear in the text.
  // retiradas counts what was taken back now and ya_no what had already gone.
  Answer(res, Json::Object()
                  .Set("reversion", result.reversal)
                  .Set("retiradas", result.taken_back)
                  .Set("ya_no", result.already_gone)
                  .Set("texto", "Corrida " + std::to_string(id) + " revertida (reversión " +
                                    std::to_string(result.reversal) + "): " +
                                    Count(result.taken_back, style_) + " novedades retiradas, " +
                                    Count(result.already_gone, style_) + " ya no estaban."));
}

void JournalApp::Reprint(const HttpRequest& req, HttpResponse& res) {
  if (!OnlyFields(req, kOutputFields)) return Refuse(res, 400, "Campo no válido en la solicitud");
  JournalEntry entry;
  if (Status s = journal_.Entry(PathNumber(req, 1), entry); !s.ok()) {
    return Refuse(res, 404, s.text);
  }
  const JrnRecord& r = entry.run.rec;
  // A pending run has a report although its novelties are not in NVN yet. The test must stay equal
  // to tiene_reporte in EntryJson.
  if (!SameText(r.ACTION, kActionRun) ||
      !(SameText(r.STATUS, kRunCompleted) || SameText(r.STATUS, kRunPending))) {
    return Refuse(
        res, 409,
        "La corrida " + std::to_string(entry.run.id) + " no tiene reporte (" + StatusWord(r) + ")");
  }
  RunOptions options;
  OutputChoice output;
  // The printer list may be a few seconds old, as the catalog keeps it for a while. ReadOutput
  // checks the choice against it and against the reprint devices, and fills options and output.
  if (Status s = ReadOutput(req, kReprintDevices, catalog_.Printers(), options, output); !s.ok()) {
    return Refuse(res, 400, s.text);
  }
  // The period comes from the journal's record and not from the request, so a reprint cannot be
  // asked for under another period.
  PeriodRequest period = PeriodOf(r);
  const std::string device = output.device;
  // The reprint is handed to the board as a run of its own. The 201 answer gives its id, and until
  // it finishes List shows it in en_curso, with reimpresion_de for the run it repeats.
  auto run =
      board_.StartReprint(entry.run.id, period, std::move(options), output.device, output.printer);
  // Recorded once the reprint has been started; a missing person or a failed row does not stop it.
  if (const std::optional<Person> person = rights_.PersonOf(req)) {
    (void)rights_.Record(PageRights::ActorOf(*person, req),
                         {kAuditReprint, entry.run.id, "", device});
  }
  Answer(res, Json::Object().Set("id", run->Id()), 201);
}

}  // namespace tavir
