/*
 * Answers the page's requests about accounts, passwords, the approval setting and the audit trail.
 * Route ties each path to a method behind rights_.Guarded, so a method runs only once the right
 * has been checked. The methods that change something check the fields sent, identify the acting
 * person for the audit trail, do their database work inside WithDatabase and answer through Said.
 * A change to an existing account also ends that account's sessions, but only after the database
 * has accepted it.
 */
#include "serve/people_app.h"

#include <algorithm>
#include <tuple>

#include "access/settings.h"
#include "outside/sheet/xlsx_writer.h"
#include "outside/web/json.h"
#include "serve/web_fields.h"

namespace tavir {
namespace {

using web::HttpRequest;
using web::HttpResponse;
using web::Json;

// The one group captures the account's name, which Change reads from the request's matches. It
// takes 1 to 40 characters: the first a lower-case letter or a digit, then up to 39 more. No slash
// is among them, so the action after it stays apart.
const char kAccountPath[] = "/api/personas/([a-z0-9][a-z0-9._-]{0,39})";

// A day as the filters take it: "YYYY-MM-DD", or blank.
bool IsDayOrBlank(const std::string& text) {
  if (text.empty()) return true;
  // The length is tested first, so the fixed positions read here and below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Looks at the eight digit places only, the form and not the calendar: "2024-1-05" has already
  // failed by its length of nine.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Tells the page whether the account has a password of its own, as a flag, without sending
// anything of the password.
Json AccountJson(const Account& a) {
  return Json::Object()
      .Set("cuenta", a.name)
      .Set("nombre", a.full_name)
      .Set("rol", RoleName(a.role))
      .Set("activa", a.active)
      .Set("clave_propia", a.has_password)
      .Set("creada", a.created)
      .Set("cambiada", a.changed);
}

// A change's answer: 200, or the refusal (409: the change cannot be made; 500: the database).
void Said(HttpResponse& res, const Status& e, const std::string& done) {
  // The code alone decides the answer: -1 is a change refused by its own rules, and any other
  // failure counts as the database's. The text for success is then dropped.
  if (!e.ok()) return Refuse(res, e.code == -1 ? 409 : 500, e.text);
  Answer(res, Json::Object().Set("ok", true).Set("texto", done));
}

}  // namespace

PeopleApp::PeopleApp(PageRights& rights, SignInMode mode, bool approval_configured)
    : rights_(rights), mode_(mode), approval_configured_(approval_configured) {}

void PeopleApp::Route(web::HttpServer& server) {
  // Binds a member function to this object as a handler, so the PeopleApp must live as long as the
  // server uses its routes.
  auto on = [this](auto method) {
    return [this, method](const HttpRequest& q, HttpResponse& r) { (this->*method)(q, r); };
  };
  server.Get("/api/personas", rights_.Guarded(Right::kManagePeople, on(&PeopleApp::List)));
  server.Post("/api/personas", rights_.Guarded(Right::kManagePeople, on(&PeopleApp::Add)));
  // The four actions on one account share Change; each handler keeps its own copy of the action's
  // name to tell it which one was asked for.
  for (const char* what : {"rol", "contrasena", "desactivar", "activar"}) {
    server.Post(std::string(kAccountPath) + "/" + what,
                rights_.Guarded(Right::kManagePeople, [this, what = std::string(what)](
                                                          const HttpRequest& q, HttpResponse& r) {
                  Change(q, r, what);
                }));
  }
  // Reading rights are enough here, because OwnPassword takes the account from the session and
  // touches no other.
  server.Post("/api/contrasena", rights_.Guarded(Right::kRead, on(&PeopleApp::OwnPassword)));
  server.Get("/api/ajustes", rights_.Guarded(Right::kRead, on(&PeopleApp::Settings)));
  server.Post("/api/ajustes",
              rights_.Guarded(Right::kChangeSettings, on(&PeopleApp::ChangeSettings)));
  // The paths are patterns, so the dot before the extension is escaped to match only a dot. The
  // two flags choose the form Audit answers in.
  for (const auto& [path, file, xlsx] :
       {std::tuple{"/api/auditoria", false, false}, std::tuple{"/api/auditoria\\.csv", true, false},
        std::tuple{"/api/auditoria\\.xlsx", true, true}}) {
    // The flags are captured as new variables because C++17 does not let a lambda capture a
    // structured binding by its name.
    server.Get(path, rights_.Guarded(Right::kReadAudit, [this, file = file, xlsx = xlsx](
                                                            const HttpRequest& q, HttpResponse& r) {
      Audit(q, r, file, xlsx);
    }));
  }
}

void PeopleApp::List(const HttpRequest&, HttpResponse& res) {
  std::vector<Account> accounts;
  // The accounts are copied out under the connection's lock, and the JSON is built after it is
  // released, so other requests wait only for the read.
  const Status e = rights_.WithDatabase([&](Database& db) { return ListAccounts(db, accounts); });
  if (!e.ok()) return Refuse(res, 500, e.text);
  Json list = Json::Array();
  for (const Account& a : accounts) list.Push(AccountJson(a));
  Json roles = Json::Array();
  for (const std::string& r : RoleNames()) roles.Push(r);
  Answer(res, Json::Object()
                  .Set("cuentas", list)
                  .Set("roles", roles)
                  .Set("ingreso", mode_ == SignInMode::kPam ? "pam" : "tavir"));
}

void PeopleApp::Add(const HttpRequest& req, HttpResponse& res) {
  if (!OnlyFields(req, {"cuenta", "nombre", "rol", "contrasena"})) {
    return Refuse(res, 400, "Campo no válido en la solicitud");
  }
  // Guarded has checked the session already, but the handler is not given the person. It is looked
  // up again here, and may have ended in between, hence the second 401.
  const std::optional<Person> person = rights_.PersonOf(req);
  if (!person) return Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
  const std::optional<Role> role = RoleNamed(req.Param("rol"));
  if (!role) return Refuse(res, 400, "Rol no válido");
  NewAccount account{req.Param("cuenta"), req.Param("nombre"), *role, req.Param("contrasena")};
  if (mode_ == SignInMode::kPam) {
    account.password.clear();  // people sign in with the machine's password
  } else if (account.password.empty()) {
    return Refuse(res, 400, "Falta la contraseña de la cuenta");
  }
  const Status e = rights_.WithDatabase(
      [&](Database& db) { return AddAccount(db, PageRights::ActorOf(*person, req), account); });
  // Wiped whether or not the account was added, and before the answer is written; only the name is
  // needed from here on.
  WipeSecret(account.password);
  Said(res, e, "Cuenta " + account.name + " agregada con el rol " + RoleName(*role));
}

// Each branch fills e and done, and done reaches the page only when e is ok. The last branch
// serves both "desactivar" and "activar", so a further action added in Route needs a branch before
// it.
void PeopleApp::Change(const HttpRequest& req, HttpResponse& res, const std::string& what) {
  const std::optional<Person> person = rights_.PersonOf(req);
  if (!person) return Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
  // The first match is the whole path, so the captured account name is the second.
  const std::string name = req.matches.size() > 1 ? req.matches[1] : "";
  const Actor actor = PageRights::ActorOf(*person, req);
  Status e;
  std::string done;
  if (what == "rol") {
    // Each action accepts only its own field: a role change that also carries "contrasena" is
    // refused as a whole, before anything is written.
    if (!OnlyFields(req, {"rol"})) return Refuse(res, 400, "Campo no válido en la solicitud");
    const std::optional<Role> role = RoleNamed(req.Param("rol"));
    if (!role) return Refuse(res, 400, "Rol no válido");
    e = rights_.WithDatabase([&](Database& db) { return ChangeRole(db, actor, name, *role); });
    done = "Rol de " + name + ": " + RoleName(*role);
  } else if (what == "contrasena") {
    if (!OnlyFields(req, {"contrasena"}))
      return Refuse(res, 400, "Campo no válido en la solicitud");
    // Refused before the password is copied out of the request, so this way out has nothing to
    // wipe.
    if (mode_ == SignInMode::kPam) {
      return Refuse(res, 409, "Con el ingreso por PAM la contraseña es la del sistema");
    }
    std::string password = req.Param("contrasena");
    e = rights_.WithDatabase(
        [&](Database& db) { return ChangePassword(db, actor, name, password); });
    WipeSecret(password);
    done = "Contraseña de " + name + " cambiada";
  } else {
    // The action is wholly in the path, so a request with any field at all is refused.
    if (!OnlyFields(req, {})) return Refuse(res, 400, "Campo no válido en la solicitud");
    const bool active = what == "activar";
    e = rights_.WithDatabase(
        [&](Database& db) { return SetAccountActive(db, actor, name, active); });
    done = "Cuenta " + name + (active ? " activa" : " desactivada");
  }
  // Whatever changed, the person's open sessions end: they sign in again under the change.
  if (e.ok()) rights_.sessions().EndAllOf(name);
  Said(res, e, done);
}

// The account comes from the session, never from a field, so a person can change no password here
// but their own, and must give the current one.
void PeopleApp::OwnPassword(const HttpRequest& req, HttpResponse& res) {
  if (!OnlyFields(req, {"actual", "nueva"}))
    return Refuse(res, 400, "Campo no válido en la solicitud");
  const std::optional<Person> person = rights_.PersonOf(req);
  if (!person) return Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
  if (mode_ == SignInMode::kPam) {
    return Refuse(res, 409, "Con el ingreso por PAM la contraseña es la del sistema");
  }
  std::string current = req.Param("actual"), fresh = req.Param("nueva");
  // Reading the hash, comparing it and writing the new password happen in one WithDatabase call.
  // No other request using this connection can change the account between the check and the write.
  const Status e = rights_.WithDatabase([&](Database& db) -> Status {
    StatusOr<std::string> hash = PasswordHashOf(db, person->name);
    if (!hash.ok()) return hash.status();
    if (!PasswordMatches(*hash, current)) {
      return Status::Failure("La contraseña actual no es esa");
    }
    return ChangePassword(db, PageRights::ActorOf(*person, req), person->name, fresh);
  });
  // Both copies are wiped whatever the outcome, a wrong current password included.
  WipeSecret(current);
  WipeSecret(fresh);
  // This ends the session that sent the request as well, which is why the answer asks the person
  // to sign in again.
  if (e.ok()) rights_.sessions().EndAllOf(person->name);
  Said(res, e, "Contraseña cambiada: vuelva a ingresar con la nueva");
}

void PeopleApp::Settings(const HttpRequest&, HttpResponse& res) {
  const StatusOr<bool> setting =
      rights_.WithDatabase([](Database& db) { return ApprovalSetting(db); });
  if (!setting.ok()) return Refuse(res, 500, setting.status().text);
  // Sends two separate values: the setting read from the database just now, and the flag given to
  // the constructor, which stays the same while the program runs.
  Answer(res, Json::Object()
                  .Set("aprobacion", *setting)
                  .Set("aprobacion_configurada", approval_configured_)
                  .Set("ingreso", mode_ == SignInMode::kPam ? "pam" : "tavir"));
}

void PeopleApp::ChangeSettings(const HttpRequest& req, HttpResponse& res) {
  // Only "si" and "no" pass, so the comparison further down can take whatever is not "si" as "no".
  if (!OnlyFields(req, {"aprobacion"}) || !IsOneOf(req.Param("aprobacion"), {"si", "no"})) {
    return Refuse(res, 400, "Ajuste no válido");
  }
  const std::optional<Person> person = rights_.PersonOf(req);
  if (!person) return Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
  const bool on = req.Param("aprobacion") == "si";
  const Status e = rights_.WithDatabase(
      [&](Database& db) { return SetApproval(db, PageRights::ActorOf(*person, req), on); });
  Said(res, e, on ? "Aprobación exigida" : "Aprobación no exigida");
}

// Serves three routes: neither flag gives JSON rows, file alone gives CSV, and both give a
// workbook. All three share the filter checks and the one read.
void PeopleApp::Audit(const HttpRequest& req, HttpResponse& res, bool file, bool xlsx) {
  const bool csv = file && !xlsx;
  if (!OnlyFields(req, {"persona", "accion", "desde", "hasta", "corrida"})) {
    return Refuse(res, 400, "Campo no válido en la solicitud");
  }
  AuditFilter filter;
  filter.person = req.Param("persona");
  filter.action = req.Param("accion");
  filter.from = req.Param("desde");
  filter.to = req.Param("hasta");
  // Without the field the run stays 0, which passes the check below; a negative result is refused
  // there.
  filter.run = req.HasParam("corrida") ? WholeNumber(req.Param("corrida")) : 0;
  const std::vector<std::string> actions = AuditActions();
  if (filter.person.size() > 40 || !IsDayOrBlank(filter.from) || !IsDayOrBlank(filter.to) ||
      filter.run < 0 ||
      (!filter.action.empty() &&
       std::find(actions.begin(), actions.end(), filter.action) == actions.end())) {
    return Refuse(res, 400, "Filtro no válido");
  }
  // Caps the page's rows at 1000; a file keeps the limit AuditFilter starts with.
  if (!file) filter.limit = 1000;
  std::vector<AuditEntry> entries;
  const Status e =
      rights_.WithDatabase([&](Database& db) { return ReadAudit(db, filter, entries); });
  if (!e.ok()) return Refuse(res, 500, e.text);
  if (file) {
    const std::string name = csv ? "auditoria.csv" : "auditoria.xlsx";
    if (csv) {
      res.body = AuditCsv(entries);
      res.content_type = "text/csv; charset=utf-8";
    } else {
      StatusOr<std::string> book =
          sheet::XlsxBytes("Registro de auditoría de TAVIR", {AuditTable(entries)});
      // Returns before the download is recorded, so a workbook that could not be built leaves no
      // download in the trail.
      if (!book.ok()) return Refuse(res, 500, book.status().text);
      res.body = std::move(book).value();
      res.content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    }
    // Recorded after the entries were read, so a file does not list its own download. Record takes
    // the connection's lock, which WithDatabase has released by now.
    if (const std::optional<Person> person = rights_.PersonOf(req)) {
      (void)rights_.Record(PageRights::ActorOf(*person, req), {kAuditDownload, 0, "", name});
    }
    res.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
    return;
  }
  Json rows = Json::Array();
  for (const AuditEntry& entry : entries) {
    const AuditRecord& r = entry.rec;
    rows.Push(Json::Object()
                  .Set("n", entry.id)
                  .Set("fecha", r.AT)
                  .Set("persona", r.PERSON)
                  .Set("accion", r.ACTION)
                  .Set("origen", r.ORIGIN)
                  .Set("corrida", r.RUN)
                  .Set("sobre", r.SUBJECT)
                  .Set("detalle", r.DETAIL));
  }
  // The same list the filter was checked against, so an action the page picks from it is accepted
  // when sent back.
  Json names = Json::Array();
  for (const std::string& a : actions) names.Push(a);
  Answer(res, Json::Object().Set("filas", rows).Set("acciones", names));
}

}  // namespace tavir
