// The rights of the page's requests, checked by the server on every request (the page only hides
// what a person may not do). A session stands for the account it was opened for: each request
// reads that account again, so a deactivated account, a changed role or password (its epoch
// grew) or a deleted account ends the session at once, whichever program made the change. The
// session opened with the printed one-time key stands for whoever started the server, with every
// right, only while the database has no account at all.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "access/accounts.h"
#include "access/audit_trail.h"
#include "access/roles.h"
#include "outside/db/database.h"
#include "outside/web/http_server.h"
#include "serve/session_store.h"

namespace tavir {

// The person of a session opened with the printed key.
inline constexpr char kKeyHolderName[] = "clave";
inline constexpr char kKeyHolderRole[] = "todo";

class PageRights {
 public:
  PageRights(std::string db_target, SessionStore& sessions);

  // The request's person when they may do `right` now; otherwise none, with the refusal in
  // `res` (401 when the session no longer stands, 403 when the role does not allow it).
  std::optional<Person> Check(const web::HttpRequest& req, web::HttpResponse& res, Right right);
  // Whether `person` may do `right` (no answer written); false when the account cannot be read.
  bool May(const Person& person, Right right);
  // The person of the request's session (its right checked already by the route).
  std::optional<Person> PersonOf(const web::HttpRequest& req);
  // A handler that runs only for a person with `right`.
  web::Handler Guarded(Right right, web::Handler handler);
  // The actor of a request, for the audit trail: the person and the client's address.
  static Actor ActorOf(const Person& person, const web::HttpRequest& req);
  // Whether `person` stands for a session opened with the printed key.
  static bool KeyHolder(const Person& person);
  // The user a run or a reversal started on the page records (the journal's user, the report
  // header's): the signed-in account's name; for the printed key's session, `server_user`
  // (the server's --usuario, by default its login).
  static std::string RunUser(const Person& person, const std::string& server_user);
  // Adds a row to the audit trail in a transaction of its own (a refusal is written to nothing
  // but returned).
  Status Record(const Actor& actor, const AuditEvent& event);
  // Runs `work` with the server's own connection, one request at a time.
  template <class F>
  auto WithDatabase(F work) {
    std::lock_guard<std::mutex> hold(mu_);
    return work(*db_);
  }
  // Opens the server's connection; false (with the reason) when it cannot.
  Status Open();
  const std::string& target() const { return db_target_; }
  SessionStore& sessions() { return sessions_; }

 private:
  // The account that stands behind `person` now (key holder: a role with every right, while no
  // account exists); none when the session no longer stands.
  std::optional<Role> CurrentRole(const Person& person, bool& all_rights, std::string& why);

  const std::string db_target_;
  SessionStore& sessions_;
  std::mutex mu_;
  std::unique_ptr<Database> db_;
};

}  // namespace tavir
