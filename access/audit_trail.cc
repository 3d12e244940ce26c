/*
 * Writes audit rows, reads them back through a filter and shapes them for export. AppendAudit
 * fills one row and adds it in the transaction the caller has open, while RecordAudit wraps the
 * same step in its own. ReadAudit yields entries in ascending ID, which AuditCsv and AuditTable
 * turn into the same eight columns in the same order. A change to the columns has to be made in
 * the query, the reading loop and both exports together.
 */
#include "access/audit_trail.h"

#include <ctime>

#include "output/lines_csv.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "outside/sheet/formula_guard.h"

namespace tavir {

// Nothing derives this list from the constants: a new action code has to be added here by hand.
std::vector<std::string> AuditActions() {
  return {kAuditSignIn,
          kAuditSignInFailed,
          kAuditSignOut,
          kAuditRun,
          kAuditApproval,
          kAuditRejection,
          kAuditRevert,
          kAuditReprint,
          kAuditDownload,
          kAuditAccountAdded,
          kAuditPasswordChanged,
          kAuditRoleChanged,
          kAuditAccountDeactivated,
          kAuditAccountActivated,
          kAuditSettingChanged};
}

std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own struct, so threads do not share a buffer as with
  // std::localtime. The zero-padded fields, largest unit first, are what make these texts sort as
  // times for ReadAudit.
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

Status AppendAudit(Database& db, const Actor& actor, const AuditEvent& event) {
  Table<AuditRecord> audit(db);
  AuditRecord& r = audit.rec;
  r.AT = NowText();
  // A name typed at a failed sign-in can have any length; cutting it bounds what is stored.
  r.PERSON = Cut(actor.name, 40);
  r.ACTION = event.action;
  r.ORIGIN = Cut(actor.origin, 80);
  r.RUN = event.run;
  r.SUBJECT = Cut(event.subject, 40);
  r.DETAIL = Cut(event.detail, 255);
  return audit.Add();
}

Status RecordAudit(Database& db, const Actor& actor, const AuditEvent& event) {
  // Must not be called while a transaction is open, since it begins one.
  if (Status e = db.Begin(); !e.ok()) return e;
  Status e = AppendAudit(db, actor, event);
  if (e.ok()) e = db.Commit();
  if (!e.ok()) (void)db.Rollback();
  return e;
}

Status ReadAudit(Database& db, const AuditFilter& filter, std::vector<AuditEntry>& entries) {
  entries.clear();
  // A condition that is always true lets each filter add its " AND" without knowing whether it is
  // the first. Each one pushes its value as it adds its question mark, which keeps both in step.
  std::string where = " WHERE 1 = 1";
  std::vector<Value> params;
  if (!IsBlank(filter.person)) {
    where += " AND PERSON = ?";
    params.emplace_back(RTrim(filter.person));
  }
  if (!IsBlank(filter.action)) {
    where += " AND ACTION = ?";
    params.emplace_back(RTrim(filter.action));
  }
  // The times are texts that sort as times: a day's events are those from its first second to
  // before the next day.
  if (!IsBlank(filter.from)) {
    where += " AND AT >= ?";
    params.emplace_back(RTrim(filter.from) + " 00:00:00");
  }
  if (!IsBlank(filter.to)) {
    where += " AND AT <= ?";
    params.emplace_back(RTrim(filter.to) + " 23:59:59");
  }
  if (filter.run != 0) {
    where += " AND RUN = ?";
    params.emplace_back(filter.run);
  }
  // The loop below reads these columns by position, 0 to 7, so their order must match it.
  const std::string columns = "ID, AT, PERSON, ACTION, ORIGIN, RUN, SUBJECT, DETAIL";
  std::string sql = "SELECT " + columns + " FROM TAVIR_AUDIT" + where + " ORDER BY ID";
  // The inner query takes the newest rows and the outer one turns them back to ascending order:
  // with IDs 1 to 9 and a limit of 3 it picks 9, 8, 7 and returns 7, 8, 9. `where` occurs once in
  // either form, so the same parameters fit both.
  if (filter.limit > 0) {
    sql = "SELECT " + columns + " FROM (SELECT " + columns + " FROM TAVIR_AUDIT" + where +
          " ORDER BY ID DESC LIMIT " + std::to_string(filter.limit) + ") newest ORDER BY ID";
  }
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, params, rows); !e.ok()) return e;
  while (rows->Next()) {
    AuditEntry entry;
    entry.id = table_detail::ValueToWhole(rows->Get(0));
    AuditRecord& r = entry.rec;
    int column = 1;
    for (std::string* text : {&r.AT, &r.PERSON, &r.ACTION, &r.ORIGIN}) {
      *text = RTrim(table_detail::ValueToText(rows->Get(column++)));
    }
    r.RUN = table_detail::ValueToWhole(rows->Get(column++));
    for (std::string* text : {&r.SUBJECT, &r.DETAIL}) {
      *text = RTrim(table_detail::ValueToText(rows->Get(column++)));
    }
    entries.push_back(std::move(entry));
  }
  // Next() also stops on a failed read, so the final status decides whether the entries are
  // complete.
  return rows->error();
}

std::vector<std::string> AuditColumns() {
  return {"N", "FECHA", "PERSONA", "ACCION", "ORIGEN", "CORRIDA", "SOBRE", "DETALLE"};
}

// The order must match AuditColumns. Run 0 means the event concerns no run and is left empty.
std::vector<std::string> AuditValues(const AuditEntry& entry) {
  const AuditRecord& r = entry.rec;
  return {std::to_string(entry.id),
          r.AT,
          r.PERSON,
          r.ACTION,
          r.ORIGIN,
          r.RUN == 0 ? "" : std::to_string(r.RUN),
          r.SUBJECT,
          r.DETAIL};
}

std::string AuditCsv(const std::vector<AuditEntry>& entries) {
  std::string csv;
  auto add_row = [&csv](const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) csv += ',';
      // The guard works on the value itself, before any CSV quoting is put around it.
      AppendCsvField(csv, sheet::GuardedText(values[i]));
    }
    csv += "\r\n";
  };
  add_row(AuditColumns());
  for (const AuditEntry& entry : entries) add_row(AuditValues(entry));
  return csv;
}

}  // namespace tavir

namespace tavir {

sheet::Table AuditTable(const std::vector<AuditEntry>& entries) {
  using sheet::Cell;
  using sheet::Kind;
  sheet::Table table;
  table.name = "Auditoría";
  table.columns = {{"N.º", Kind::kNumber},  {"Fecha", Kind::kDateTime}, {"Persona", Kind::kText},
                   {"Acción", Kind::kText}, {"Origen", Kind::kText},    {"Corrida", Kind::kNumber},
                   {"Sobre", Kind::kText},  {"Detalle", Kind::kText}};
  for (const AuditEntry& entry : entries) {
    const AuditRecord& r = entry.rec;
    // A double holds whole numbers exactly up to 2^53, far beyond usual row IDs.
    table.rows.push_back({Cell::Number(static_cast<double>(entry.id)), Cell::Text(r.AT),
                          Cell::Text(r.PERSON), Cell::Text(r.ACTION), Cell::Text(r.ORIGIN),
                          r.RUN == 0 ? Cell::Blank() : Cell::Number(static_cast<double>(r.RUN)),
                          Cell::Text(r.SUBJECT), Cell::Text(r.DETAIL)});
  }
  return table;
}

}  // namespace tavir
