// The audit trail: who did what, when, from where and to which run, account or setting. Every
// sign-in (and failed one), sign-out, run, approval, rejection, reversal, reprint, download and
// change of people or settings adds one row to TAVIR_AUDIT, in the transaction of what it
// records where there is one, so that the trail and the change stand or fall together. TAVIR only
// adds rows; the database refuses to change or delete them (outside/db/schema.cc).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/base/status.h"
#include "outside/db/database.h"
#include "outside/db/records.h"
#include "outside/sheet/table.h"

namespace tavir {

// The actions the trail records (TAVIR_AUDIT.ACTION).
inline constexpr char kAuditSignIn[] = "ingreso";
inline constexpr char kAuditSignInFailed[] = "ingreso-fallido";
inline constexpr char kAuditSignOut[] = "salida";
inline constexpr char kAuditRun[] = "corrida";
inline constexpr char kAuditApproval[] = "aprobacion";
inline constexpr char kAuditRejection[] = "rechazo";
inline constexpr char kAuditRevert[] = "reversion";
inline constexpr char kAuditReprint[] = "reimpresion";
inline constexpr char kAuditDownload[] = "descarga";
inline constexpr char kAuditAccountAdded[] = "cuenta-agregada";
inline constexpr char kAuditPasswordChanged[] = "clave-cambiada";
inline constexpr char kAuditRoleChanged[] = "rol-cambiado";
inline constexpr char kAuditAccountDeactivated[] = "cuenta-desactivada";
inline constexpr char kAuditAccountActivated[] = "cuenta-activada";
inline constexpr char kAuditSettingChanged[] = "ajuste-cambiado";

// Every action's code, in the order above.
std::vector<std::string> AuditActions();

// The local time as the trail and the journal write it: "YYYY-MM-DD HH:MM:SS".
std::string NowText();

// Who acts and from where: the account (or the machine's login) and the client's address on the
// page or "login@host" on the command line.
struct Actor {
  std::string name;
  std::string origin;
};

// One event, before it is added.
struct AuditEvent {
  std::string action;
  std::int64_t run = 0;
  std::string subject, detail;
};

// Adds one row for `event` done by `actor`, now, in whatever transaction is open. A refusal is
// returned (the caller's change must then not stay either).
[[nodiscard]] Status AppendAudit(Database& db, const Actor& actor, const AuditEvent& event);
// The same in a transaction of its own, for events that change nothing else (a sign-in).
[[nodiscard]] Status RecordAudit(Database& db, const Actor& actor, const AuditEvent& event);

struct AuditFilter {
  std::string person;    // blank: anyone
  std::string action;    // blank: any
  std::string from, to;  // "YYYY-MM-DD", both days included; blank: no bound
  std::int64_t run = 0;  // 0: any
  int limit = 0;         // 0: every row
};

struct AuditEntry {
  std::int64_t id = 0;
  AuditRecord rec;
};

// The rows that pass the filter, oldest first; the newest `limit` when a limit is set. A refused
// read fails.
[[nodiscard]] Status ReadAudit(Database& db, const AuditFilter& filter,
                               std::vector<AuditEntry>& entries);

// The columns of an export, in order, and one entry's values for them.
std::vector<std::string> AuditColumns();
std::vector<std::string> AuditValues(const AuditEntry& entry);

// The entries as CSV (RFC 4180, UTF-8, CRLF line ends), a header row first. Every text is
// guarded against formulas (outside/sheet/formula_guard.h): a person may sign in as
// "=HYPERLINK(...)", and the trail keeps what was typed.
std::string AuditCsv(const std::vector<AuditEntry>& entries);
// The entries as a spreadsheet's table (outside/sheet/table.h), for a workbook.
sheet::Table AuditTable(const std::vector<AuditEntry>& entries);

}  // namespace tavir
