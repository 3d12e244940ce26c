/*
 * Filters the audit trail and shows it as a table or writes it to CSV and XLSX files. The options
 * fill a shared AuditRequest, which the returned action hands to Audit. Audit checks the arguments
 * and the output files before it opens the database, then checks the right to read, and only then
 * reads the entries. A missing right gives 2, other failures 1.
 */
#include "cli/audit_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "access/audit_trail.h"
#include "cli/command_help.h"
#include "cli/command_rights.h"
#include "cli/journal_access.h"
#include "cli/text_table.h"
#include "outside/base/files.h"
#include "outside/base/number_style.h"
#include "outside/sheet/xlsx_writer.h"

namespace tavir {
namespace {

struct AuditRequest {
  std::string db;
  AuditFilter filter;
  std::string csv, xlsx;
  std::string style = "reporte";
};

// A day as the filters take it: "YYYY-MM-DD".
bool IsDay(const std::string& text) {
  // The length is tested first, so that the fixed positions below exist. Only the shape counts:
  // 2027-01-02 passes, while 2027-1-2 has 8 characters and fails.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int Audit(const AuditRequest& r, std::ostream& out, std::ostream& err) {
  for (const std::string* day : {&r.filter.from, &r.filter.to}) {
    // An empty bound was not given and needs no check.
    if (!day->empty() && !IsDay(*day)) {
      err << "Fecha no válida: " << *day << " (escríbala AAAA-MM-DD, por ejemplo 2027-01-02)\n";
      return 1;
    }
  }
  if (!r.filter.action.empty()) {
    const std::vector<std::string> actions = AuditActions();
    // The names come from the same AuditActions list that the option's help shows, so the help,
    // this check and its message stay in step.
    if (std::find(actions.begin(), actions.end(), r.filter.action) == actions.end()) {
      std::string names;
      for (const std::string& a : actions) names += (names.empty() ? "" : ", ") + a;
      err << "Acción desconocida: " << r.filter.action << " (" << names << ")\n";
      return 1;
    }
  }
  // Both outputs are tested before the database is opened, so a path that cannot be written is
  // reported without reading the trail.
  for (const auto& [file, what] : {std::pair{&r.csv, "CSV"}, std::pair{&r.xlsx, "XLSX"}}) {
    if (file->empty()) continue;
    if (Status can = CanWriteFile(*file, std::string("el archivo ") + what); !can.ok()) {
      err << "Archivo " << what << ": " << can.text << '\n';
      return 1;
    }
  }
  auto db = OpenJournalDatabase(r.db, err);
  if (!db) return 1;
  if (!OutputClearOfDatabase(*db, r.csv, err) || !OutputClearOfDatabase(*db, r.xlsx, err)) {
    return 1;
  }
  Actor actor;
  // While the database has no accounts the trail is open to everyone, and the machine's superuser
  // may read it with or without an account.
  if (!MayAct(*db, Right::kReadAudit, WithoutAccounts::kAllowed, Superuser::kMay, actor, err)) {
    return 2;
  }
  std::vector<AuditEntry> entries;
  // Captures the entries by reference because they are read below; the count is taken at the call,
  // giving "1 fila" but "0 filas" or "2 filas".
  const auto rows_word = [&entries] {
    return std::to_string(entries.size()) + (entries.size() == 1 ? " fila" : " filas");
  };
  if (Status e = ReadAudit(*db, r.filter, entries); !e.ok()) {
    err << "No se puede leer el registro de auditoría: " << e.text << '\n';
    return 1;
  }
  // Both files may be asked for in one call. The CSV goes first and stays in place if the workbook
  // then fails. An empty result is still written, with "0 filas" in the message.
  if (!r.csv.empty()) {
    if (!WriteWholeFile(r.csv, AuditCsv(entries))) {
      err << "No se pudo escribir " << r.csv << '\n';
      return 1;
    }
    out << "Registro de auditoría escrito en " << r.csv << " (" << rows_word() << ")\n";
  }
  if (!r.xlsx.empty()) {
    if (Status e =
            sheet::WriteXlsx(r.xlsx, "Registro de auditoría de TAVIR", {AuditTable(entries)});
        !e.ok()) {
      err << e.text << '\n';
      return 1;
    }
    out << "Registro de auditoría escrito en " << r.xlsx << " (" << rows_word() << ")\n";
  }
  // Files replace the table on screen, including when no entry matched.
  if (!r.csv.empty() || !r.xlsx.empty()) return 0;
  if (entries.empty()) {
    out << "No hay filas en el registro de auditoría con esos filtros\n";
    return 0;
  }
  const NumberStyle& style = StyleOf(r.style);
  std::vector<std::vector<std::string>> rows;
  for (const AuditEntry& entry : entries) {
    std::vector<std::string> values = AuditValues(entry);
    // Value 1 is the date, under the second heading. It is restyled in this copy for the table
    // only, so --estilo does not change the entries handed to AuditCsv or AuditTable.
    values[1] = DateTime(values[1], style);
    rows.push_back(std::move(values));
  }
  // The headings and the flags each have eight items, matched by position to what AuditValues
  // returns; a new column has to be added in all three.
  PrintTable(out, {"N", "Fecha", "Persona", "Acción", "Origen", "Corrida", "Sobre", "Detalle"},
             rows, {true, false, false, false, false, true, false, false});
  return 0;
}

}  // namespace

CommandAction AddAuditCommand(CLI::App& command) {
  auto r = std::make_shared<AuditRequest>();
  AddDbOption(command, r->db);
  command.add_option("--persona", r->filter.person, "Solo lo que hizo esta cuenta o usuario")
      ->type_name("CUENTA");
  std::string actions;
  for (const std::string& a : AuditActions()) actions += (actions.empty() ? "" : ", ") + a;
  // Both spellings, with and without the accent, fill the same field.
  command.add_option("--accion,--acción", r->filter.action, "Solo esta acción: " + actions)
      ->type_name("ACCIÓN");
  command.add_option("--desde", r->filter.from, "Desde este día (AAAA-MM-DD), incluido")
      ->type_name("DÍA");
  command.add_option("--hasta", r->filter.to, "Hasta este día (AAAA-MM-DD), incluido")
      ->type_name("DÍA");
  command.add_option("--corrida", r->filter.run, "Solo lo que toca a esta corrida")
      ->type_name("CORRIDA");
  command.add_option("--limite", r->filter.limit, "Solo las N filas más recientes")
      ->check(CLI::Range(1, 100000000).description(""))
      ->type_name("N");
  command.add_option("--csv", r->csv, "Escribe las filas en ARCHIVO (CSV) en lugar de mostrarlas")
      ->type_name("ARCHIVO");
  command
      .add_option("--xlsx", r->xlsx,
                  "Escribe las filas en ARCHIVO (libro de Excel) en lugar de mostrarlas")
      ->type_name("ARCHIVO");
  AddStyleOption(command, r->style);
  // The lambda shares ownership of the request that the options write to, so it outlives this
  // function.
  return [r](std::ostream& out, std::ostream& err) { return Audit(*r, out, err); };
}

}  // namespace tavir
