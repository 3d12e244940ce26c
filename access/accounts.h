// TAVIR's own accounts (TAVIR_ACCOUNTS): people by sign-in name, with a full name, a role, the
// hash of their password (outside/sign_in/password_hash.h; none where they sign in through PAM)
// and whether they may sign in. Every change is made in one transaction with its row of the audit
// trail, and a change of password, role or state raises the account's epoch, which ends the
// sessions opened before it. There is no default account and no default password: the first
// account, an administrator, is made by a person (from the command line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/audit_trail.h"
#include "access/roles.h"
#include "outside/base/status_or.h"
#include "outside/db/database.h"
#include "outside/sign_in/password_hash.h"

namespace tavir {

struct Account {
  std::string name, full_name;
  Role role = Role::kConsulta;
  bool active = true;
  bool has_password = false;
  std::int64_t epoch = 0;  // grows with each change of password, role or state
  std::string created, changed;
};

// The shortest password TAVIR takes.
inline constexpr std::size_t kMinPasswordLength = 10;
// The longest, in bytes.
inline constexpr std::size_t kMaxPasswordLength = 256;

// Why `name` cannot be an account's name (lower-case letters, digits, ".", "_" and "-", starting
// with a letter or digit, at most 40 characters), or empty when it can.
std::string NameProblem(std::string_view name);
// Why `password` cannot be the password of account `name`, or empty when it can.
std::string PasswordProblem(std::string_view name, std::string_view password);

// The account of that name; none when there is none.
StatusOr<std::optional<Account>> FindAccount(Database& db, std::string_view name);
// Every account by name.
[[nodiscard]] Status ListAccounts(Database& db, std::vector<Account>& accounts);
// Whether the database holds any account at all.
StatusOr<bool> AnyAccount(Database& db);
// The stored hash of account `name` (empty when it has none or there is no such account).
StatusOr<std::string> PasswordHashOf(Database& db, std::string_view name);

struct NewAccount {
  std::string name, full_name;
  Role role = Role::kConsulta;
  std::string password;  // empty: the account signs in through PAM only
};

// Adds an account. The first account of a database must be an administrator. Fails, changing
// nothing, on a bad name or password, a name in use, or a refusal of the database.
[[nodiscard]] Status AddAccount(Database& db, const Actor& by, const NewAccount& account,
                                HashCost cost = InteractiveHashCost());
[[nodiscard]] Status ChangePassword(Database& db, const Actor& by, std::string_view name,
                                    std::string_view password,
                                    HashCost cost = InteractiveHashCost());
// Gives the account another role; the last active administrator keeps theirs.
[[nodiscard]] Status ChangeRole(Database& db, const Actor& by, std::string_view name, Role role);
// Ends the account's right to sign in (it stays, for the journal and the audit trail that name
// it); the last active administrator stays active. `active` true gives the right back.
[[nodiscard]] Status SetAccountActive(Database& db, const Actor& by, std::string_view name,
                                      bool active);

}  // namespace tavir
