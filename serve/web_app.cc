/*
 * Turns the page's HTTP requests into calls on the catalogue, the run board and the sessions, and
 * their results into JSON, images or files. Route ties each path to a handler, the API ones behind
 * a right. StartRun checks a request and hands it to the board; the other run handlers find the
 * run again by its number through RunOf, which has already answered when it returns null. What the
 * page sees of a run comes from a snapshot, View(), written by ViewJson alike for the list, the
 * single run and the event stream. The set of runs pending approval is the state the handlers
 * share here, under its own mutex.
 */
#include "serve/web_app.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "access/settings.h"
#include "output/lines_csv.h"
#include "outside/base/dates.h"
#include "outside/base/number_style.h"
#include "outside/report/paper.h"
#include "outside/report/pdf_page_image.h"
#include "outside/web/json.h"
#include "serve/page_assets.h"
#include "serve/web_fields.h"

namespace tavir {
namespace {

using web::HttpRequest;
using web::HttpResponse;
using web::Json;

// The form fields of a start besides the output's; any other field, or a field given twice,
// refuses the start.
const std::vector<std::string> kPeriodFields = {"tipo", "clase",  "ano",       "mes",
                                                "prd",  "prueba", "anteriores"};
// The values StartRun lets `destino` take; ReadOutput uses "pantalla" when the field is absent, so
// that word must stay in the list.
const std::vector<std::string> kDevices = {"pantalla", "impresora", "disco", "metafile"};
// The preview's zoom steps, as resolutions of the page image.
const std::vector<int> kZooms = {50, 75, 100, 150, 200};

// Joined at each call, not in a constant: kOutputFields is defined in another source file, whose
// initialisation may come after this one's, and a constant made here could then copy a list not
// yet filled.
std::vector<std::string> StartFields() {
  std::vector<std::string> all = kPeriodFields;
  all.insert(all.end(), kOutputFields.begin(), kOutputFields.end());
  return all;
}

// Binary mode keeps the bytes of images and PDFs as they are, and also the "\r\n" that Download
// looks for in the lines file. False when the file cannot be opened.
bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return static_cast<bool>(in) || in.eof();
}

// The page receives these words as `fase`, so changing one changes what the page must understand.
// The switch has no default, which lets a compiler warn when a phase is added without its word;
// the empty text after it serves only a value outside the cases.
const char* PhaseName(WebRunPhase phase) {
  switch (phase) {
    case WebRunPhase::kRunning:
      return "corriendo";
    case WebRunPhase::kMessage:
      return "mensaje";
    case WebRunPhase::kPreview:
      return "vista_previa";
    case WebRunPhase::kFinished:
      return "terminada";
  }
  return "";
}

// `pending_approval` comes from the caller because the snapshot does not carry it: it is kept by
// WebApp, in `pending_`.
Json ViewJson(const WebRunView& v, bool pending_approval) {
  Json messages = Json::Array();
  for (const WebMessage& m : v.messages) {
    messages.Push(
        Json::Object().Set("numero", m.number).Set("titulo", m.caption).Set("texto", m.text));
  }
  Json j = Json::Object();
  j.Set("id", v.id)
      .Set("version", static_cast<std::int64_t>(v.version))
      .Set("fase", PhaseName(v.phase))
      .Set("tipo", v.period.tipo)
      .Set("clase", v.period.clase)
      .Set("ano", v.period.ano)
      .Set("mes", v.period.mes)
      .Set("prd", v.period.prd)
      .Set("prueba", v.dry_run)
      .Set("destino", v.device)
      .Set("titulo", v.title)
      .Set("empleado", v.employee)
      .Set("porcentaje", v.percent)
      .Set("hechos", v.done)
      .Set("total", v.total)
      .Set("transcurrido", v.elapsed_seconds)
      .Set("restante", v.remaining_seconds)
      .Set("duracion", v.run_seconds)
      .Set("puede_cancelar", v.can_cancel)
      .Set("mensajes", messages)
      .Set("paginas", v.page_count)
      .Set("hay_reporte", v.has_report)
      .Set("hay_lineas", v.has_lines)
      .Set("impreso", v.printed)
      .Set("pregunta", v.asking)
      .Set("estado", v.outcome)
      .Set("cierre", v.closing)
      .Set("salida", v.said)
      .Set("diario", static_cast<std::int64_t>(v.journal_run))
      .Set("reimpresion_de", static_cast<std::int64_t>(v.reprint_of))
      .Set("pendiente_aprobacion", pending_approval);
  // The member is left out, not set to null, when no message is pending, so a reader must test
  // whether it is there. It has nothing to do with `pendiente_aprobacion`, which is about the
  // run's approval.
  if (v.pending) {
    j.Set("pendiente", Json::Object()
                           .Set("numero", v.pending->number)
                           .Set("titulo", v.pending->caption)
                           .Set("texto", v.pending->text));
  }
  return j;
}

// The name a run's downloads start with, by its number in the journal: "corrida-5",
// "reimpresion-corrida-5", or for a run without one yet "prueba-01-01-2024-07-01".
std::string DownloadBase(const WebRunView& v) {
  // The reprint is tested first, so it wins over a journal number: with reprint_of 5 and
  // journal_run 9 the name is "reimpresion-corrida-5".
  if (v.reprint_of != 0) return "reimpresion-corrida-" + std::to_string(v.reprint_of);
  if (v.journal_run != 0) return "corrida-" + std::to_string(v.journal_run);
  const PeriodRequest& p = v.period;
  return std::string(v.dry_run ? "prueba-" : "corrida-") + p.tipo + "-" + p.clase + "-" + p.ano +
         "-" + p.mes + "-" + p.prd;
}

}  // namespace

// The catalogue, the board, the access rules, the rights and the style are kept as references and
// must outlive this object; only the user's name and the approval flag are its own.
WebApp::WebApp(Catalog& catalog, RunBoard& board, AccessRules& access, PageRights& rights,
               std::string usuario, bool approval_configured, const NumberStyle& style)
    : catalog_(catalog),
      board_(board),
      access_(access),
      rights_(rights),
      usuario_(std::move(usuario)),
      approval_configured_(approval_configured),
      style_(style) {}

// Takes `pending_mu_` itself, so a caller must not hold it already: the mutex is not recursive. An
// id stays in the set once StartRun has put it there, so the answer tells how the run was started,
// not whether somebody has approved it since.
bool WebApp::Pending(int id) {
  std::lock_guard<std::mutex> hold(pending_mu_);
  return pending_.count(id) > 0;
}

// The handlers keep `this`, so the WebApp must live as long as the server may call them. The
// page's own files are served without asking for a right; every path under /api/ goes through
// Guarded, reading with kRead and acting on a run with kDryRun.
void WebApp::Route(web::HttpServer& server) {
  // Makes a handler for one fixed file. The name is captured by copy, since the handler runs long
  // after this call has returned.
  auto asset = [](const std::string& name) {
    return [name](const HttpRequest&, HttpResponse& res) {
      const PageAsset* a = FindPageAsset(name);
      if (a == nullptr) {
        res.status = 404;
        return;
      }
      res.content_type = std::string(a->content_type);
      res.body = std::string(a->bytes);
    };
  };
  server.Get("/", asset("index.html"));
  // Every script and style sheet of serve/assets/ by its name.
  server.Get("/([a-z_-]{1,40}\\.(js|css))", [](const HttpRequest& req, HttpResponse& res) {
    // The first group is the whole name with its extension, the second only "js" or "css". The
    // pattern takes small letters, "_" and "-": "run-view.js" gets here, while "app2.js" or a name
    // with a folder does not match this route.
    const PageAsset* a = FindPageAsset(req.matches[1]);
    if (a == nullptr) {
      res.status = 404;
      return;
    }
    res.content_type = std::string(a->content_type);
    res.body = std::string(a->bytes);
  });
  server.Get("/api/catalogo",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& req, HttpResponse& res) {
               Catalogue(req, res);
             }));
  server.Get("/api/corridas",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& req, HttpResponse& res) {
               ListRuns(req, res);
             }));
  // The route asks only for the lesser right, because whether the run posts is known once the form
  // is read; StartRun then asks for kRun itself. Both checks are needed.
  server.Post("/api/corridas",
              rights_.Guarded(Right::kDryRun, [this](const HttpRequest& req, HttpResponse& res) {
                StartRun(req, res);
              }));
  // Nine digits at most, here and in the paths below, is also the limit of WholeNumber: 999999999
  // still fits an int, so a number that matches is always readable.
  server.Get("/api/corridas/(\\d{1,9})",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& req, HttpResponse& res) {
               ShowRun(req, res);
             }));
  server.Get("/api/corridas/(\\d{1,9})/eventos",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& req, HttpResponse& res) {
               Events(req, res);
             }));
  server.Post("/api/corridas/(\\d{1,9})/cancelar",
              rights_.Guarded(Right::kDryRun, [this](const HttpRequest& req, HttpResponse& res) {
                Cancel(req, res);
              }));
  server.Post("/api/corridas/(\\d{1,9})/aceptar",
              rights_.Guarded(Right::kDryRun, [this](const HttpRequest& req, HttpResponse& res) {
                Acknowledge(req, res);
              }));
  server.Post("/api/corridas/(\\d{1,9})/imprimir",
              rights_.Guarded(Right::kDryRun, [this](const HttpRequest& req, HttpResponse& res) {
                AnswerPrint(req, res);
              }));
  // Two numbers: RunOf reads the first group as the run, PageImage the second as the page.
  server.Get("/api/corridas/(\\d{1,9})/paginas/(\\d{1,9})\\.png",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& req, HttpResponse& res) {
               PageImage(req, res);
             }));
  server.Get("/api/corridas/(\\d{1,9})/reporte\\.pdf",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& req, HttpResponse& res) {
               Download(req, res, true);
             }));
  server.Get("/api/corridas/(\\d{1,9})/lineas\\.csv",
             rights_.Guarded(Right::kRead, [this](const HttpRequest& req, HttpResponse& res) {
               Download(req, res, false);
             }));
}

namespace {

// The number style, for the page to write its figures as the server writes its texts (the
// members of StyleJson).
Json StyleObject(const NumberStyle& style) {
  const char sep = style.date_separator;
  // The date pattern starts from a std::string so that each "+" joins text; a bare "dd" plus a
  // char would move a pointer instead. With "/" as separator it gives "dd/mm/aaaa".
  return Json::Object()
      .Set("nombre", style.name)
      .Set("miles", std::string(1, style.thousands))
      .Set("decimal", std::string(1, style.decimal))
      .Set("separador_fecha", std::string(1, sep))
      .Set("fecha", std::string("dd") + sep + "mm" + sep + "aaaa");
}

// The last run over a payroll's window, for the Run screen; null when there is none.
Json LastRunJson(const CatalogLastRun& r, const NumberStyle& style) {
  if (r.id == 0) return Json();
  return Json::Object()
      .Set("id", r.id)
      .Set("tipo", r.tipo)
      .Set("clase", r.clase)
      .Set("ano", r.ano)
      .Set("mes", r.mes)
      .Set("prd", r.prd)
      .Set("inicio", DateTime(r.started, style))
      .Set("novedades", r.novelties);
}

}  // namespace

// Gathers in one answer everything the page needs to fill its form. A database error ends it with
// 500 before any list is built, so the page never gets a partial list of payrolls.
void WebApp::Catalogue(const HttpRequest&, HttpResponse& res) {
  std::string error;
  std::vector<CatalogPayroll> payrolls = catalog_.Payrolls(error);
  // Refuse returns nothing; `return Refuse(...)` answers and leaves in one step, a form used by
  // all the handlers.
  if (!error.empty()) return Refuse(res, 500, error);
  Json list = Json::Array();
  for (const CatalogPayroll& p : payrolls) {
    Json periods = Json::Array();
    for (const CatalogPeriod& c : p.periods) {
      periods.Push(Json::Object()
                       .Set("ano", c.ano)
                       .Set("mes", c.mes)
                       .Set("prd", c.prd)
                       .Set("inicio", Date(c.f_inicio, style_))
                       .Set("fin", Date(c.f_fin, style_)));
    }
    list.Push(
        Json::Object()
            .Set("tipo", p.tipo)
            .Set("clase", p.clase)
            .Set("descripcion", p.descripcion)
            .Set("parametros", p.nomina)
            .Set("agrupacion", p.agrupacion)
            .Set("agrup_cpt", p.agrup_cpt)
            .Set("cpt_ret", p.cpt_ret)
            .Set("periodos", periods)
            .Set("siguiente", static_cast<std::int64_t>(p.next_period))
            .Set("ventana", Date(p.window_first, style_) + " a " + Date(p.window_last, style_))
            .Set("ultima", LastRunJson(p.last_over_window, style_)));
  }
  // Both texts are filled by the Printers call in the loop's head, which runs once, before the
  // first name. They are read further down, so the paper lookup must stay after this loop.
  std::string default_printer, default_media;
  Json printers = Json::Array();
  for (const std::string& name : catalog_.Printers(&default_printer, &default_media)) {
    printers.Push(name);
  }
  Json faces = Json::Array();
  for (const std::string& face : PageFaces()) faces.Push(face);
  // The papers: the one the print server gives its default printer's jobs first (the office's
  // paper), then the report's own and the others.
  const report::Paper* office = report::PaperOfMedia(default_media);
  // `office` is null when the server's default medium matches no known paper; then no paper
  // carries the mark and the list is simply in the order of Papers().
  Json papers = Json::Array();
  auto add_paper = [&papers, office](const report::Paper& p) {
    const bool server_default = office != nullptr && office->name == p.name;
    papers.Push(Json::Object()
                    .Set("nombre", p.name)
                    .Set("etiqueta", std::string(p.label) +
                                         (server_default ? " — la del servidor de impresión" : ""))
                    .Set("del_servidor", server_default));
  };
  if (office != nullptr) add_paper(*office);
  for (const report::Paper& p : report::Papers()) {
    // Compares addresses, not names: the office's paper is left out here because it was added
    // above, which relies on PaperOfMedia pointing at an element of Papers() itself.
    if (&p != office) add_paper(p);
  }
  Answer(res, Json::Object()
                  .Set("nominas", list)
                  .Set("impresoras", printers)
                  .Set("impresora_predeterminada", default_printer)
                  .Set("papel_del_servidor", default_media)
                  .Set("letras", faces)
                  .Set("papeles", papers)
                  .Set("estilo", StyleObject(style_)));
}

// The checks run from the form's shape to the person, the payroll and period, the output, and then
// the rights and approval. The board gets the run only after the last of them, so a refused
// request starts nothing.
void WebApp::StartRun(const HttpRequest& req, HttpResponse& res) {
  if (!OnlyFields(req, StartFields())) return Refuse(res, 400, "Campo no válido en la solicitud");
  PeriodRequest period;
  period.tipo = req.Param("tipo");
  period.clase = req.Param("clase");
  period.ano = req.Param("ano");
  period.mes = req.Param("mes");
  period.prd = req.Param("prd");
  // The person is needed here for the run's user and for the kRun check below, beyond the route's
  // own check. The result can be empty, so it is tested before it is used.
  const std::optional<Person> person = rights_.PersonOf(req);
  if (!person) return Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
  // The signed-in person is the run's user: the journal's, the report header's and the trail's.
  period.usuario = PageRights::RunUser(*person, usuario_);
  std::string error;
  const std::vector<CatalogPayroll> payrolls = catalog_.Payrolls(error);
  if (!error.empty()) return Refuse(res, 500, error);
  auto payroll = std::find_if(payrolls.begin(), payrolls.end(), [&](const CatalogPayroll& p) {
    return p.tipo == period.tipo && p.clase == period.clase;
  });
  if (payroll == payrolls.end()) return Refuse(res, 400, "Tipo y clase de nómina no válidos");
  // The three parts are compared as text, and only with the periods of the payroll just found: "7"
  // does not match a month listed as "07", and a period that only another payroll has is refused.
  const bool known_period =
      std::any_of(payroll->periods.begin(), payroll->periods.end(), [&](const CatalogPeriod& c) {
        return c.ano == period.ano && c.mes == period.mes && c.prd == period.prd;
      });
  if (!known_period) return Refuse(res, 400, "El período no está en el calendario (CPR)");

  RunOptions options;
  OutputChoice output;
  // Fills the device options inside `options`, and in `output` the device and printer that go to
  // the board separately.
  if (Status s = ReadOutput(req, kDevices, catalog_.Printers(), options, output); !s.ok()) {
    return Refuse(res, 400, s.text);
  }
  // Blank means a run that posts; only "si" makes it a dry one. Any other word is refused, so
  // "true" or "SI" cannot be taken for a posting run by mistake.
  const std::string dry = req.Param("prueba");
  if (!IsOneOf(dry, {"", "si"})) return Refuse(res, 400, "Opción no válida");
  options.dry_run = dry == "si";
  // A run that posts needs the right to run; a dry run (checked by the route) less.
  if (!options.dry_run && !rights_.May(*person, Right::kRun)) {
    return Refuse(res, 403, "Su rol no permite correr un período; solo corridas de prueba");
  }
  // Who runs it, for the journal and the audit trail; with approval in force it ends pending.
  options.preparer = period.usuario;
  options.origin = req.remote_addr;
  // Asked at each start, so a change of the database's setting counts from the next run on. When
  // the question fails the run is refused, not started as if no approval were needed.
  const StatusOr<bool> approval = rights_.WithDatabase(
      [this](Database& db) { return ApprovalInForce(db, approval_configured_); });
  if (!approval.ok()) return Refuse(res, 500, approval.status().text);
  // A dry run never ends pending, whatever the setting says.
  options.approval = *approval && !options.dry_run;
  // Copied now because `options` is moved into Start below and must not be read after that.
  const bool pending = options.approval;
  // Novelties an earlier run of the period still holds: the run is cancelled (blank), takes them
  // back (replace) or adds them again, as --replace and --again on the command line.
  const std::string earlier = req.Param("anteriores");
  if (!IsOneOf(earlier, {"", "reemplazar", "agregar"})) return Refuse(res, 400, "Opción no válida");
  options.replace = earlier == "reemplazar";
  options.again = earlier == "agregar";
  auto run = board_.Start(period, std::move(options), output.device, output.printer);
  if (pending) {
    std::lock_guard<std::mutex> hold(pending_mu_);
    pending_.insert(run->Id());
  }
  Answer(res, Json::Object().Set("id", run->Id()), 201);
}

void WebApp::ListRuns(const HttpRequest&, HttpResponse& res) {
  Json list = Json::Array();
  for (const auto& run : board_.All()) list.Push(ViewJson(run->View(), Pending(run->Id())));
  Answer(res, Json::Object().Set("corridas", list));
}

// Group 0 is the whole path, so a run's number needs more than one match. The shared pointer keeps
// the run alive while the handler works with it. Leading zeros do not matter: "007" finds run 7.
std::shared_ptr<WebRun> WebApp::RunOf(const HttpRequest& req, HttpResponse& res) {
  auto run = req.matches.size() > 1 ? board_.Find(WholeNumber(req.matches[1])) : nullptr;
  if (!run) Refuse(res, 404, "No existe esa corrida");
  return run;
}

void WebApp::ShowRun(const HttpRequest& req, HttpResponse& res) {
  if (auto run = RunOf(req, res)) Answer(res, ViewJson(run->View(), Pending(run->Id())));
}

// Answers with a function that the server calls again and again for the next piece of the stream,
// until it returns false. Every refusal must therefore come before `res.stream` is set.
void WebApp::Events(const HttpRequest& req, HttpResponse& res) {
  auto run = RunOf(req, res);
  if (!run) return;
  SessionStore& sessions = access_.Sessions();
  // The slot is captured by the stream function below, so the place stays taken as long as that
  // function exists. Left as a local only, it would be given back when Events returns, and the
  // limit of streams per session would count nothing.
  std::shared_ptr<void> slot = sessions.TakeStream(req.session);
  if (!slot) return Refuse(res, 429, "Demasiadas transmisiones abiertas en esta sesión");
  res.content_type = "text/event-stream";
  res.headers.emplace_back("Cache-Control", "no-store");
  struct Feed {
    // The largest value stands for "nothing sent yet": it differs from the version of any snapshot
    // in practice, so the first call sends the run's present state at once.
    std::uint64_t last = ~std::uint64_t{0};
    bool ended = false;
    std::chrono::steady_clock::time_point beat = std::chrono::steady_clock::now();
  };
  // Held through a shared pointer so that copies of the stream function go on from the same state,
  // and so that the lambda can change it without being mutable.
  auto feed = std::make_shared<Feed>();
  const bool pending = Pending(run->Id());
  // The request is not kept, so its session is copied; the run is held by its shared pointer.
  // `sessions` is a reference and must outlive the stream. `pending` is read once and stays the
  // same for the whole stream.
  res.stream = [run, feed, slot, &sessions, session = req.session, pending](std::string& chunk) {
    // The stream ends with the run, or with its session (signed out or expired).
    if (feed->ended || !sessions.Live(session)) return false;
    const auto now = std::chrono::steady_clock::now();
    // An event for each snapshot the run publishes (at most ten a second); a heartbeat at least
    // every 15 s keeps the connection open and finds a client that has gone.
    const std::uint64_t version = run->WaitForChange(feed->last, std::chrono::milliseconds(0));
    // Without a new snapshot most calls leave `chunk` as it came: 14 s after the last event
    // nothing is written, at 15 s the heartbeat is. Its leading colon makes it a comment, which
    // event-stream clients skip.
    if (version == feed->last) {
      if (now - feed->beat >= std::chrono::seconds(15)) {
        chunk = ": latido\n\n";
        feed->beat = now;
      }
      return true;
    }
    // The version is noted before the view is read. A snapshot published in between is then sent
    // now and once more at the next call; noting the version after the view could mark a change as
    // sent that the page never got.
    feed->last = version;
    feed->beat = now;
    const WebRunView view = run->View();
    chunk = "data: " + ViewJson(view, pending).Dump() + "\n\n";
    // Only marks the end: this last event must still go out, so the call returns true and the next
    // one returns false.
    if (view.phase == WebRunPhase::kFinished) feed->ended = true;
    return true;
  };
}

// The state is not looked at beforehand: the run itself says whether it could be cancelled, which
// leaves no gap between a check and the act. 409 means the run exists but is past that point;
// Acknowledge and AnswerPrint work the same way.
void WebApp::Cancel(const HttpRequest& req, HttpResponse& res) {
  auto run = RunOf(req, res);
  if (!run) return;
  if (!run->Cancel()) return Refuse(res, 409, "La corrida ya no se puede cancelar");
  Answer(res, Json::Object().Set("ok", true));
}

void WebApp::Acknowledge(const HttpRequest& req, HttpResponse& res) {
  auto run = RunOf(req, res);
  if (!run) return;
  const int number = WholeNumber(req.Param("mensaje"));
  // Below 1 covers both 0 and the -1 that WholeNumber gives for a missing or unreadable number.
  if (number < 1 || req.ParamCount("mensaje") != 1) return Refuse(res, 400, "Mensaje no válido");
  if (!run->Acknowledge(number)) return Refuse(res, 409, "Ese mensaje no espera respuesta");
  Answer(res, Json::Object().Set("ok", true));
}

void WebApp::AnswerPrint(const HttpRequest& req, HttpResponse& res) {
  auto run = RunOf(req, res);
  if (!run) return;
  const std::string answer = req.Param("imprimir");
  // Exactly one answer is required, and blank is not among the choices: a request without the
  // field is refused, not taken as "no".
  if (req.ParamCount("imprimir") != 1 || !IsOneOf(answer, {"si", "no"})) {
    return Refuse(res, 400, "Respuesta no válida");
  }
  if (!run->AnswerPrint(answer == "si")) return Refuse(res, 409, "No se está preguntando");
  Answer(res, Json::Object().Set("ok", true));
}

// Draws a page the first time it is asked for at a zoom and keeps the file in the run's folder;
// later requests read that file. Page 3 at 150 is "pages/p3-150.png".
void WebApp::PageImage(const HttpRequest& req, HttpResponse& res) {
  auto run = RunOf(req, res);
  if (!run) return;
  const WebRunView view = run->View();
  // The route's pattern lets 0 and numbers past the last page through, so the range is checked
  // against the snapshot.
  const int page = WholeNumber(req.matches[2]);
  if (!view.has_report || page < 1 || page > view.page_count) {
    return Refuse(res, 404, "No existe esa página");
  }
  int zoom = 100;
  if (req.HasParam("escala")) {
    // An unreadable value becomes -1, which is not in kZooms, so it is refused like any other
    // step. The fixed list also limits a page to five image files.
    zoom = WholeNumber(req.Param("escala"));
    if (req.ParamCount("escala") != 1 ||
        std::find(kZooms.begin(), kZooms.end(), zoom) == kZooms.end()) {
      return Refuse(res, 400, "Escala no válida");
    }
  }
  // The path is made of the run's folder and two checked numbers only.
  const std::string png =
      run->Folder() + "/pages/p" + std::to_string(page) + "-" + std::to_string(zoom) + ".png";
  std::error_code ec;
  std::string error;
  // With an error code `exists` does not throw; a failed look counts as "not there" and the page
  // is drawn.
  if (!std::filesystem::exists(png, ec) &&
      !report::DrawPdfPage(run->ReportPath(), page, zoom, png, error)) {
    return Refuse(res, 500, error);
  }
  std::string bytes;
  if (!ReadWhole(png, bytes)) return Refuse(res, 500, "No se pudo leer la imagen");
  res.content_type = "image/png";
  res.body = std::move(bytes);
}

// Serves both files, chosen by `report`. The snapshot's flag is tested before the disk, so a file
// the run has not yet declared ready is not sent.
void WebApp::Download(const HttpRequest& req, HttpResponse& res, bool report) {
  auto run = RunOf(req, res);
  if (!run) return;
  const WebRunView view = run->View();
  if (report ? !view.has_report : !view.has_lines) {
    return Refuse(res, 404, "El archivo aún no existe");
  }
  std::string bytes;
  if (!ReadWhole(report ? run->ReportPath() : run->LinesPath(), bytes)) {
    return Refuse(res, 404, "El archivo no se pudo leer");
  }
  if (!report) {
    // The run's own lines file keeps its texts as they are; the download, bound for a
    // spreadsheet, is the same export with every text that starts like a formula guarded.
    const std::size_t header_end = bytes.find("\r\n");
    std::vector<PrintedLine> lines;
    // The missing line end must be tested first: npos + 2 wraps round to 1, and the rows would be
    // read from the middle of the header. The 2 steps over "\r\n", since the parser takes rows
    // only.
    if (header_end == std::string::npos ||
        !ParseLinesCsvRows(std::string_view(bytes).substr(header_end + 2), lines)) {
      return Refuse(res, 500, "El archivo de líneas no se pudo leer");
    }
    bytes = GuardedLinesCsv(lines);
  }
  // One name for both the audit trail and the browser, so an entry can be matched to a file
  // somebody holds. The entry's journal number is 0 for a run that has none.
  const std::string name = DownloadBase(view) + (report ? "-novedades.pdf" : "-lineas.csv");
  if (const std::optional<Person> person = rights_.PersonOf(req)) {
    (void)rights_.Record(PageRights::ActorOf(*person, req),
                         {kAuditDownload, static_cast<std::int64_t>(view.journal_run), "", name});
  }
  res.content_type = report ? "application/pdf" : "text/csv; charset=utf-8";
  res.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
  res.body = std::move(bytes);
}

}  // namespace tavir
