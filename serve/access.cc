/*
 * Decides which requests reach the server's routes and turns a password or a one-time key into a
 * session. Admit is the guard: it checks the host, then the method, then the session, and lets the
 * sign-in path through without one. SignIn takes the key path when `clave` is present and the
 * account path otherwise; both end in sessions_.Open, whose secret goes back to the page as
 * `sesion`. The page returns that secret in the session header, where Admit, the sign-out and the
 * session query look it up.
 */
#include "serve/access.h"

#include <algorithm>

#include "access/settings.h"
#include "outside/web/json.h"
#include "serve/page_rights.h"
#include "serve/page_assets.h"
#include "serve/web_fields.h"

namespace tavir {
namespace {

// The page's own files: the same for everyone, with no payroll data in them.
const std::vector<std::string> kPublicPaths = {"/",          "/app.js",    "/app.css",
                                               "/diario.js", "/equipo.js", "/favicon.ico"};
// Shared by the guard's exemption and the route's registration, which must name the same path or
// nobody could sign in.
constexpr const char* kSignIn = "/api/ingreso";

// A script or style sheet of the page's own (serve/assets/), by its path.
bool IsPageFile(const std::string& path) {
  // The path must be one name directly under the root: "/x.js" is looked up as "x.js", while
  // "/a/x.js" fails on its second slash and "/" on its length.
  return path.size() > 1 && path.find('/', 1) == std::string::npos &&
         FindPageAsset(std::string_view(path).substr(1)) != nullptr;
}

void RefuseText(web::HttpResponse& res, int status, const std::string& text) {
  Refuse(res, status, text);
}

}  // namespace

// The session store, the keys and the rights are held by reference, so they must outlive this
// object.
AccessRules::AccessRules(std::vector<std::string> hosts, SessionStore& sessions, SignInKeys& keys,
                         PageRights& rights, SignInSetup setup, bool approval_configured)
    : hosts_(std::move(hosts)),
      sessions_(sessions),
      keys_(keys),
      rights_(rights),
      setup_(std::move(setup)),
      approval_configured_(approval_configured) {}

// The order decides the answer: a GET of /api/sesion without a live session passes the host and
// method checks, matches no page file because of its second slash, and ends in 401.
bool AccessRules::Admit(web::HttpRequest& req, web::HttpResponse& res) {
  const std::string host = req.Header("Host");
  // The match is exact, port included: a list holding "localhost:8080" does not admit "localhost".
  // A repeated Host header is refused even when one of its values is in the list.
  if (req.HeaderCount("Host") != 1 ||
      std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) {
    RefuseText(res, 421, "Solicitud rechazada: el encabezado Host no nombra este servidor");
    return false;
  }
  if (req.method != "GET" && req.method != "POST") {
    RefuseText(res, 405, "Método no permitido");
    return false;
  }
  if (req.method == "GET" &&
      (std::find(kPublicPaths.begin(), kPublicPaths.end(), req.path) != kPublicPaths.end() ||
       IsPageFile(req.path))) {
    return true;
  }
  // The caller has no session yet. The exemption is for POST; a GET of this path still needs a
  // session.
  if (req.method == "POST" && req.path == kSignIn) return true;
  std::string id;
  if (!sessions_.Find(req.Header(kSessionHeader), &id)) {
    RefuseText(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
    return false;
  }
  req.session = id;
  return true;
}

void AccessRules::SignInWithKey(const web::HttpRequest& req, web::HttpResponse& res) {
  // Asked before the key is spent, so a refusal here leaves the key unused. A failed read ends in
  // 500 and is not taken as a database without accounts.
  const StatusOr<bool> any = rights_.WithDatabase([](Database& db) { return AnyAccount(db); });
  if (!any.ok()) return Refuse(res, 500, any.status().text);
  if (*any) {
    (void)rights_.Record(Actor{kKeyHolderName, req.remote_addr},
                         {kAuditSignInFailed, 0, "", "clave de ingreso con cuentas en uso"});
    return Refuse(res, 403,
                  "La base de datos tiene cuentas: la clave de ingreso ya no sirve; ingrese con "
                  "su cuenta y su contraseña");
  }
  if (!keys_.Spend(req.Param("clave"))) {
    return Refuse(res, 403,
                  "Clave de ingreso no válida, ya usada o vencida: pida una nueva dirección de "
                  "ingreso a tavir serve");
  }
  // The key's holder signs in without an account, so 0 fills the place where SignIn puts the
  // account's epoch.
  const Person holder{kKeyHolderName, kKeyHolderRole, 0};
  const std::string secret = sessions_.Open(holder);
  if (secret.empty()) return Refuse(res, 500, "No se pudo abrir la sesión");
  (void)rights_.Record(Actor{kKeyHolderName, req.remote_addr},
                       {kAuditSignIn, 0, "", "clave de ingreso (sin cuentas)"});
  Answer(res, web::Json::Object()
                  .Set("sesion", secret)
                  .Set("persona", holder.name)
                  .Set("rol", holder.role));
}

void AccessRules::SignIn(const web::HttpRequest& req, web::HttpResponse& res) {
  // Every refusal of a sign-in is 403, a malformed one too: it tells nothing more.
  if (req.HasParam("clave")) {
    if (!OnlyFields(req, {"clave"})) return Refuse(res, 403, "Ingreso no válido");
    return SignInWithKey(req, res);
  }
  // Each field must come exactly once, so the name the throttle is asked about is the name that
  // signs in.
  if (!OnlyFields(req, {"cuenta", "contrasena"}) || req.ParamCount("cuenta") != 1 ||
      req.ParamCount("contrasena") != 1) {
    return Refuse(res, 403, "Ingreso no válido: faltan la cuenta y la contraseña");
  }
  // An attempt that must still wait is refused before anything else: an attack costs the server
  // a row of the audit trail, not a connection and a password's hash.
  const std::string name = req.Param("cuenta");
  if (const double wait = throttle_.WaitLeft(name, req.remote_addr); wait > 0) {
    (void)rights_.Record(Actor{name, req.remote_addr},
                         {kAuditSignInFailed, 0, "", "en espera por intentos fallidos"});
    return Refuse(res, 429, SlowDownWords(wait));
  }
  // A connection of its own: a PAM sign-in may take seconds, and the other requests' rights
  // are read meanwhile on the server's connection.
  Status opened;
  auto db = OpenDatabase(rights_.target(), false, opened);
  if (!db) return Refuse(res, 500, opened.text);
  std::string password = req.Param("contrasena");
  // The qualifier is needed: inside this class a plain SignIn names the member function.
  StatusOr<Account> account =
      tavir::SignIn(*db, setup_, throttle_, {req.Param("cuenta"), password, req.remote_addr});
  // Wiped before the result is looked at, so this copy is cleared on a refusal as well as on
  // success.
  WipeSecret(password);
  if (!account.ok()) {
    const std::string& text = account.status().text;
    // The status hangs on the message's first word: a text starting with "Demasiados" gives 429,
    // any other 403. Rewording that message changes the status the page receives.
    return Refuse(res, text.rfind("Demasiados", 0) == 0 ? 429 : 403, text);
  }
  const Person person{account->name, RoleName(account->role), account->epoch};
  const std::string secret = sessions_.Open(person);
  if (secret.empty()) return Refuse(res, 500, "No se pudo abrir la sesión");
  Answer(res, web::Json::Object()
                  .Set("sesion", secret)
                  .Set("persona", person.name)
                  .Set("rol", person.role));
}

// The handlers capture this object, so it must live as long as the server may call them.
void AccessRules::Route(web::HttpServer& server) {
  server.Post(kSignIn,
              [this](const web::HttpRequest& req, web::HttpResponse& res) { SignIn(req, res); });
  server.Post("/api/salida", [this](const web::HttpRequest& req, web::HttpResponse& res) {
    // The person is read before the session ends, because the audit row needs the name. With no
    // session found, no row is written and the answer is still ok.
    const std::optional<Person> person = sessions_.Find(req.Header(kSessionHeader));
    sessions_.End(req.Header(kSessionHeader));
    if (person) (void)rights_.Record(PageRights::ActorOf(*person, req), {kAuditSignOut, 0, "", ""});
    Answer(res, web::Json::Object().Set("ok", true));
  });
  server.Get("/api/sesion", [this](const web::HttpRequest& req, web::HttpResponse& res) {
    // On a refusal Check has already filled the response, so the handler just returns.
    const std::optional<Person> person = rights_.Check(req, res, Right::kRead);
    if (!person) return;
    const StatusOr<bool> approval = rights_.WithDatabase(
        [this](Database& db) { return ApprovalInForce(db, approval_configured_); });
    web::Json rights = web::Json::Object();
    // kRead is not listed because a person without it was refused above.
    const std::pair<const char*, Right> kRights[] = {{"correr", Right::kRun},
                                                     {"prueba", Right::kDryRun},
                                                     {"aprobar", Right::kApprove},
                                                     {"revertir", Right::kRevert},
                                                     {"personas", Right::kManagePeople},
                                                     {"ajustes", Right::kChangeSettings},
                                                     {"auditoria", Right::kReadAudit}};
    for (const auto& [name, right] : kRights) rights.Set(name, rights_.May(*person, right));
    // When the approval setting cannot be read, `aprobacion` is sent as false and the rest of the
    // answer still goes out.
    Answer(res, web::Json::Object()
                    .Set("persona", person->name)
                    .Set("rol", person->role)
                    .Set("derechos", rights)
                    .Set("aprobacion", approval.ok() && *approval)
                    .Set("ingreso", setup_.mode == SignInMode::kPam ? "pam" : "tavir"));
  });
}

}  // namespace tavir
