/*
 * Identifies the person at the command line from the process's real user ID and decides whether
 * their account allows a command. MachineActor labels that login for the audit trail.
 * CommandLineAccount looks the login up with FindAccount, then tests the account's state and
 * finally its role, so the refusal names the first obstacle.
 */
#include "access/machine_login.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "outside/base/process.h"

namespace tavir {

std::string MachineLogin() {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // An unknown user gives a return of 0 with `found` null, so both tests are needed. The name
  // points into `buffer`; returning a std::string copies it before the buffer is destroyed.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "";
  }
  return found->pw_name;
}

Actor MachineActor() {
  const std::string login = MachineLogin();
  return Actor{login, login + "@" + HostName()};
}

bool MachineSuperuser() { return getuid() == 0; }

StatusOr<Account> CommandLineAccount(Database& db, Right right) {
  const std::string login = MachineLogin();
  const std::string who = "el usuario del sistema " + (login.empty() ? "(sin nombre)" : login);
  StatusOr<std::optional<Account>> found = FindAccount(db, login);
  if (!found.ok()) return found.status();
  if (!found->has_value()) {
    return Status::Failure("Para " + RightWords(right) +
                           " hace falta una cuenta de TAVIR con un "
                           "rol que lo permita, y " +
                           who + " no es una cuenta de TAVIR");
  }
  const Account& account = **found;
  if (!account.active) {
    return Status::Failure("La cuenta de TAVIR " + account.name + " está desactivada");
  }
  if (!RoleMay(account.role, right)) {
    return Status::Failure(RoleRefusal(account.role, right) + " (cuenta " + account.name + ")");
  }
  return account;
}

}  // namespace tavir
