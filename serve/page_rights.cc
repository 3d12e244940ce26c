/*
 * Decides whether a web request may go on, reading the session's account from the database again
 * at each check. Guarded wraps a route's handler in Check, which finds the session, asks
 * CurrentRole what it stands for now and writes the refusal itself. One connection serves these
 * checks, the audit records and the work given to WithDatabase, with a mutex around each use, so
 * Open must succeed before the others are called.
 */
#include "serve/page_rights.h"

#include "serve/access.h"
#include "serve/web_fields.h"

namespace tavir {

PageRights::PageRights(std::string db_target, SessionStore& sessions)
    : db_target_(std::move(db_target)), sessions_(sessions) {}

Status PageRights::Open() {
  Status opened;
  db_ = OpenDatabase(db_target_, false, opened);
  return db_ ? Status::Ok() : opened;
}

// Takes mu_ itself, so it must not be called from work running inside WithDatabase, which already
// holds it.
std::optional<Role> PageRights::CurrentRole(const Person& person, bool& all_rights,
                                            std::string& why) {
  all_rights = false;
  std::lock_guard<std::mutex> hold(mu_);
  if (KeyHolder(person)) {
    StatusOr<bool> any = AnyAccount(*db_);
    if (!any.ok()) {
      why = "No se pueden leer las cuentas: " + any.status().text;
      return std::nullopt;
    }
    if (*any) {
      why = "La base de datos ya tiene cuentas: ingrese con la suya";
      return std::nullopt;
    }
    all_rights = true;
    return Role::kAdministrador;
  }
  StatusOr<std::optional<Account>> found = FindAccount(*db_, person.name);
  if (!found.ok()) {
    why = "No se pueden leer las cuentas: " + found.status().text;
    return std::nullopt;
  }
  // A session that holds epoch 3 is refused once the account reads 4, even if the role is the same
  // again.
  if (!found->has_value() || !(*found)->active || (*found)->epoch != person.epoch) {
    why = "Su cuenta cambió (clave, rol o estado): vuelva a ingresar";
    return std::nullopt;
  }
  return (*found)->role;
}

// Drops the reason CurrentRole gives, so a session that no longer stands and a role without the
// right both come out as false.
bool PageRights::May(const Person& person, Right right) {
  bool all = false;
  std::string why;
  const std::optional<Role> role = CurrentRole(person, all, why);
  return role && (all || RoleMay(*role, right));
}

std::optional<Person> PageRights::Check(const web::HttpRequest& req, web::HttpResponse& res,
                                        Right right) {
  std::optional<Person> person = sessions_.Find(req.Header(AccessRules::kSessionHeader));
  if (!person) {
    Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
    return std::nullopt;
  }
  bool all = false;
  std::string why;
  const std::optional<Role> role = CurrentRole(*person, all, why);
  if (!role) {
    // The session no longer stands for anyone: it ends here.
    sessions_.End(req.Header(AccessRules::kSessionHeader));
    Refuse(res, 401, why);
    return std::nullopt;
  }
  if (!all && !RoleMay(*role, right)) {
    Refuse(res, 403, RoleRefusal(*role, right));
    return std::nullopt;
  }
  return person;
}

std::optional<Person> PageRights::PersonOf(const web::HttpRequest& req) {
  return sessions_.Find(req.Header(AccessRules::kSessionHeader));
}

// The handler keeps a pointer to this object, which must outlive the server's routes. When Check
// returns nobody, the answer is already written, so nothing is added here.
web::Handler PageRights::Guarded(Right right, web::Handler handler) {
  return [this, right, handler = std::move(handler)](const web::HttpRequest& req,
                                                     web::HttpResponse& res) {
    if (Check(req, res, right)) handler(req, res);
  };
}

Actor PageRights::ActorOf(const Person& person, const web::HttpRequest& req) {
  return Actor{person.name, req.remote_addr};
}

// Name and role must both match, so bearing the name alone does not make someone the key holder.
bool PageRights::KeyHolder(const Person& person) {
  return person.name == kKeyHolderName && person.role == kKeyHolderRole;
}

std::string PageRights::RunUser(const Person& person, const std::string& server_user) {
  return KeyHolder(person) ? server_user : person.name;
}

// Locks the connection itself, so it is called after WithDatabase has returned, not from within
// its work.
Status PageRights::Record(const Actor& actor, const AuditEvent& event) {
  std::lock_guard<std::mutex> hold(mu_);
  return RecordAudit(*db_, actor, event);
}

}  // namespace tavir
