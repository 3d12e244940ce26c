/*
 * Reads and changes the rows of TAVIR_ACCOUNTS. Lookups by name go through Fetch, and FromRecord
 * turns a row into an Account that tells only whether a password hash exists; the hash itself
 * leaves through PasswordHashOf. A change first checks what needs no database, then opens a
 * transaction, fetches the row, tests the rules that depend on stored data, and writes the row and
 * its audit row together. Rewrite is the shared last step of changes to an existing account.
 * AppendAudit joins the open transaction, so a refused audit row undoes the change as well.
 */
#include "access/accounts.h"

#include "outside/base/text.h"
#include "outside/db/table.h"

namespace tavir {
namespace {

// Texts lose their trailing blanks here, so callers compare and print them as they are. A stored
// role that RoleNamed does not know becomes kConsulta, which RoleMay allows only to read, so an
// unreadable value cannot widen anyone's rights.
Account FromRecord(const AccountRecord& r) {
  Account a;
  a.name = RTrim(r.NAME);
  a.full_name = RTrim(r.FULL_NAME);
  a.role = RoleNamed(RTrim(r.ROLE)).value_or(Role::kConsulta);
  a.active = r.ACTIVE != 0;
  a.has_password = !IsBlank(r.HASH);
  a.epoch = r.EPOCH;
  a.created = RTrim(r.CREATED);
  a.changed = RTrim(r.CHANGED);
  return a;
}

// The account's row into `table.rec`; false when there is none.
StatusOr<bool> Fetch(Table<AccountRecord>& table, std::string_view name) {
  // The record is reset so that no field of an earlier fetch survives; FetchByKey then takes its
  // key from NAME.
  table.rec = AccountRecord{};
  table.rec.NAME = std::string(name);
  return table.FetchByKey();
}

// Runs `change` in a transaction of its own, committed only when it succeeds.
template <class F>
Status InTransaction(Database& db, F change) {
  if (Status e = db.Begin(); !e.ok()) return e;
  // A failed change skips Commit, and a failed Commit also reaches the rollback. The rollback's
  // own result is dropped so that the caller gets the first failure. `change` must not begin a
  // transaction itself, hence AppendAudit and not RecordAudit inside it.
  Status e = change();
  if (e.ok()) e = db.Commit();
  if (!e.ok()) (void)db.Rollback();
  return e;
}

// The active administrators other than `name`.
StatusOr<std::int64_t> OtherActiveAdministrators(Database& db, std::string_view name) {
  // Values follow the order of the question marks: role, then name. The account's own row is left
  // out, so 0 means nobody else could administer once it is changed.
  const Value params[] = {Value(RoleName(Role::kAdministrador)), Value(std::string(name))};
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(
          "SELECT COUNT(*) FROM TAVIR_ACCOUNTS WHERE ROLE = ? AND ACTIVE <> 0 AND NAME <> ?",
          params, rows);
      !e.ok()) {
    return e;
  }
  // No row can mean the end of the result or a failed read; error() tells them apart, so a failure
  // is not taken for a count of 0.
  if (!rows->Next()) {
    if (Status e = rows->error(); !e.ok()) return e;
    return std::int64_t{0};
  }
  return table_detail::ValueToWhole(rows->Get(0));
}

Status NoSuchAccount(std::string_view name) {
  return Status::Failure("No hay una cuenta " + std::string(name));
}

// The account `name` into `table.rec`; a failure when there is none or the read is refused.
Status FetchExisting(Table<AccountRecord>& table, std::string_view name) {
  StatusOr<bool> found = Fetch(table, name);
  if (!found.ok()) return found.status();
  return *found ? Status::Ok() : NoSuchAccount(name);
}

// Writes the fetched row back with its epoch raised and the change time, then the audit row.
Status Rewrite(Database& db, Table<AccountRecord>& table, const Actor& by,
               const AuditEvent& event) {
  AccountRecord& r = table.rec;
  // The row must have been fetched into `table` beforehand: the UPDATE writes six columns back
  // from the record, including those the caller left alone. An account added with epoch 1 has 2
  // after its first change.
  r.EPOCH += 1;
  r.CHANGED = NowText();
  // The name comes last because its placeholder is in the WHERE clause.
  const Value params[] = {Value(RTrim(r.FULL_NAME)), Value(RTrim(r.ROLE)), Value(r.HASH),
                          Value(r.ACTIVE),           Value(r.EPOCH),       Value(r.CHANGED),
                          Value(RTrim(r.NAME))};
  if (Status e = db.Execute("UPDATE TAVIR_ACCOUNTS SET FULL_NAME = ?, ROLE = ?, HASH = ?,"
                            " ACTIVE = ?, EPOCH = ?, CHANGED = ? WHERE NAME = ?",
                            params);
      !e.ok()) {
    return e;
  }
  return AppendAudit(db, by, event);
}

}  // namespace

std::string NameProblem(std::string_view name) {
  // Has to precede name.front(), which is undefined on an empty view.
  if (name.empty()) return "El nombre de la cuenta está vacío";
  // Bytes equal characters for a name that passes, since only ASCII gets through below.
  // AppendAudit cuts people and subjects at the same 40, so a valid name is recorded whole.
  if (name.size() > 40) return "El nombre de la cuenta tiene más de 40 caracteres";
  // Plain ranges do not depend on the locale, as std::islower would; capitals and the bytes of
  // accented letters fall outside them.
  auto letter_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!letter_or_digit(name.front())) {
    return "El nombre de la cuenta debe empezar con una letra minúscula o un dígito";
  }
  for (char c : name) {
    if (!letter_or_digit(c) && c != '.' && c != '_' && c != '-') {
      return "El nombre de la cuenta solo admite letras minúsculas sin acento, dígitos, '.', '_' "
             "y '-'";
    }
  }
  return "";
}

std::string PasswordProblem(std::string_view name, std::string_view password) {
  std::size_t characters = 0;
  // In UTF-8 the bytes after a character's first look like 10xxxxxx, so counting the others counts
  // characters: "ñandú" has 7 bytes and counts as 5.
  for (unsigned char c : password) characters += (c & 0xC0) != 0x80;
  if (characters < kMinPasswordLength) {
    return "La clave debe tener al menos " + std::to_string(kMinPasswordLength) + " caracteres";
  }
  // This bound is on bytes, unlike the one above: 200 letters of two bytes each make 400 bytes and
  // are refused.
  if (password.size() > kMaxPasswordLength) {
    return "La clave tiene más de " + std::to_string(kMaxPasswordLength) + " bytes";
  }
  if (password == name) return "La clave no puede ser el nombre de la cuenta";
  return "";
}

StatusOr<std::optional<Account>> FindAccount(Database& db, std::string_view name) {
  Table<AccountRecord> accounts(db);
  StatusOr<bool> found = Fetch(accounts, name);
  if (!found.ok()) return found.status();
  // A missing account is a success holding an empty optional, so callers test the status first and
  // has_value() after it.
  if (!*found) return std::optional<Account>{};
  return std::optional<Account>{FromRecord(accounts.rec)};
}

Status ListAccounts(Database& db, std::vector<Account>& list) {
  list.clear();
  Table<AccountRecord> accounts(db);
  if (Status e = accounts.Send("SELECT * FROM TAVIR_ACCOUNTS ORDER BY NAME"); !e.ok()) return e;
  for (;;) {
    StatusOr<bool> row = accounts.Next();
    // On a failed read the list keeps the rows read so far; it is complete only when the status is
    // ok.
    if (!row.ok()) return row.status();
    if (!*row) return Status::Ok();
    list.push_back(FromRecord(accounts.rec));
  }
}

StatusOr<bool> AnyAccount(Database& db) {
  Table<AccountRecord> accounts(db);
  StatusOr<long> count = accounts.Records();
  if (!count.ok()) return count.status();
  return *count > 0;
}

StatusOr<std::string> PasswordHashOf(Database& db, std::string_view name) {
  Table<AccountRecord> accounts(db);
  StatusOr<bool> found = Fetch(accounts, name);
  if (!found.ok()) return found.status();
  // No account and no password give the same empty text; SignIn tells them apart with its own
  // FindAccount.
  return *found ? RTrim(accounts.rec.HASH) : std::string();
}

Status AddAccount(Database& db, const Actor& by, const NewAccount& account, HashCost cost) {
  if (std::string problem = NameProblem(account.name); !problem.empty()) {
    return Status::Failure(problem);
  }
  // Stays empty for an account without a password, which FromRecord later reports as has_password
  // false. Hashing is slow by design, so it is done before the transaction opens.
  std::string hash;
  if (!account.password.empty()) {
    if (std::string problem = PasswordProblem(account.name, account.password); !problem.empty()) {
      return Status::Failure(problem);
    }
    StatusOr<std::string> made = HashPassword(account.password, cost);
    if (!made.ok()) return made.status();
    hash = *made;
  }
  return InTransaction(db, [&]() -> Status {
    Table<AccountRecord> accounts(db);
    StatusOr<bool> taken = Fetch(accounts, account.name);
    if (!taken.ok()) return taken.status();
    if (*taken) return Status::Failure("Ya hay una cuenta " + account.name);
    StatusOr<bool> any = AnyAccount(db);
    if (!any.ok()) return any.status();
    // RoleMay gives kManagePeople to administrators alone. The test runs inside the transaction,
    // before the new row is added, so the new account does not count itself.
    if (!*any && account.role != Role::kAdministrador) {
      return Status::Failure(
          "La primera cuenta debe ser de administrador (--rol administrador): es quien crea las "
          "demás");
    }
    AccountRecord& r = accounts.rec;
    // Fetch left its key in the record, so it is cleared before the new row is filled in.
    r = AccountRecord{};
    r.NAME = account.name;
    r.FULL_NAME = Cut(account.full_name, 80);
    r.ROLE = RoleName(account.role);
    r.HASH = hash;
    r.ACTIVE = 1;
    r.EPOCH = 1;
    // One reading of the clock serves both fields, so a new row's two times are equal.
    r.CREATED = r.CHANGED = NowText();
    if (Status e = accounts.Add(); !e.ok()) return e;
    return AppendAudit(db, by,
                       {kAuditAccountAdded, 0, account.name,
                        "rol " + RoleName(account.role) +
                            (hash.empty() ? ", sin clave propia (ingreso por PAM)" : "")});
  });
}

Status ChangePassword(Database& db, const Actor& by, std::string_view name,
                      std::string_view password, HashCost cost) {
  if (std::string problem = PasswordProblem(name, password); !problem.empty()) {
    return Status::Failure(problem);
  }
  StatusOr<std::string> hash = HashPassword(password, cost);
  if (!hash.ok()) return hash.status();
  return InTransaction(db, [&]() -> Status {
    Table<AccountRecord> accounts(db);
    if (Status e = FetchExisting(accounts, name); !e.ok()) return e;
    // This also gives a first password to an account that had none. The audit detail below stays
    // empty, so neither the password nor its hash enters the trail.
    accounts.rec.HASH = *hash;
    return Rewrite(db, accounts, by, {kAuditPasswordChanged, 0, std::string(name), ""});
  });
}

Status ChangeRole(Database& db, const Actor& by, std::string_view name, Role role) {
  return InTransaction(db, [&]() -> Status {
    Table<AccountRecord> accounts(db);
    if (Status e = FetchExisting(accounts, name); !e.ok()) return e;
    const Account before = FromRecord(accounts.rec);
    // Asking for the current role fails, so the epoch and the trail do not move for a change that
    // changes nothing.
    if (before.role == role) {
      return Status::Failure("La cuenta " + std::string(name) + " ya tiene el rol " +
                             RoleName(role));
    }
    // The new role differs from the current one, so any change here takes administration away. An
    // inactive administrator is not among those counted and may lose the role freely. With two
    // active administrators the count is 1 and the change passes; with one it is 0 and is refused.
    if (before.role == Role::kAdministrador && before.active) {
      StatusOr<std::int64_t> others = OtherActiveAdministrators(db, name);
      if (!others.ok()) return others.status();
      if (*others == 0) {
        return Status::Failure("La cuenta " + std::string(name) +
                               " es la única de administrador activa: dé ese rol a otra cuenta "
                               "antes de cambiar el suyo");
      }
    }
    accounts.rec.ROLE = RoleName(role);
    return Rewrite(
        db, accounts, by,
        {kAuditRoleChanged, 0, std::string(name), RoleName(before.role) + " -> " + RoleName(role)});
  });
}

Status SetAccountActive(Database& db, const Actor& by, std::string_view name, bool active) {
  return InTransaction(db, [&]() -> Status {
    Table<AccountRecord> accounts(db);
    if (Status e = FetchExisting(accounts, name); !e.ok()) return e;
    const Account before = FromRecord(accounts.rec);
    if (before.active == active) {
      return Status::Failure("La cuenta " + std::string(name) +
                             (active ? " ya está activa" : " ya está desactivada"));
    }
    // before.active is true here, because the state asked for differs from the stored one; that is
    // why it is not tested as in ChangeRole. Activating takes nobody's rights away and needs no
    // count.
    if (!active && before.role == Role::kAdministrador) {
      StatusOr<std::int64_t> others = OtherActiveAdministrators(db, name);
      if (!others.ok()) return others.status();
      if (*others == 0) {
        return Status::Failure("La cuenta " + std::string(name) +
                               " es la única de administrador activa: no se puede desactivar");
      }
    }
    accounts.rec.ACTIVE = active ? 1 : 0;
    return Rewrite(
        db, accounts, by,
        {active ? kAuditAccountActivated : kAuditAccountDeactivated, 0, std::string(name), ""});
  });
}

}  // namespace tavir
