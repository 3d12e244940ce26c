#include "cli/runs_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <vector>

#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "cli/option_table.h"
#include "journal/journal_queries.h"
#include "journal/journal_sheets.h"
#include "outside/base/number_style.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

// The status a clerk names, as JRN stores it; empty when it is not one.
std::string StatusCode(const std::string& word) {
  const std::string w = Upper(RTrim(word));
  if (w == "COMPLETADA") return kRunCompleted;
  if (w == "CANCELADA") return kRunCancelled;
  if (w == "DETENIDA") return kRunStopped;
  if (w == "PRUEBA") return kRunDry;
  if (w == "PENDIENTE") return kRunPending;
  if (w == "RECHAZADA") return kRunRejected;
  return "";
}

std::string Column(const std::string& text, std::size_t width, bool right = false) {
  const std::size_t chars = CharCount(text);
  const std::string pad(width > chars ? width - chars : 0, ' ');
  return right ? pad + text : text + pad;
}

// One row of the list, its cells in the columns' order.
struct Row {
  std::vector<std::string> cells;
  std::string note;
};

// The note cut to `n` characters at a word, "…" saying that more was left out.
std::string NoteCut(const std::string& note, std::size_t n) {
  if (CharCount(note) <= n) return note;
  std::string cut = Cut(note, n - 1);
  // At the last blank, when the cut fell inside a word and the note has one before it.
  const std::size_t fell_at = cut.size();
  if (note[fell_at] != ' ') {
    const std::size_t blank = cut.rfind(' ');
    if (blank != std::string::npos && blank > 0) cut.erase(blank);
  }
  while (!cut.empty() &&
         (cut.back() == ' ' || cut.back() == ',' || cut.back() == ';' || cut.back() == ':')) {
    cut.pop_back();
  }
  return cut + "…";
}

// A completed run whose novelties a later run took back from NVN: "revertida por N" or
// "reemplazada por N"; empty when none did. A refused read is a failure, never "none".
StatusOr<std::string> TakenBackNote(Database& db, const JournalRun& r) {
  if (!SameText(r.rec.ACTION, kActionRun) || !SameText(r.rec.STATUS, kRunCompleted)) {
    return std::string();
  }
  StatusOr<std::int64_t> reverted_by = RevertedBy(db, r.id);
  if (!reverted_by.ok()) return reverted_by.status();
  if (*reverted_by != 0) return "revertida por " + std::to_string(*reverted_by);
  StatusOr<std::int64_t> replaced_by = ReplacedBy(db, r.id);
  if (!replaced_by.ok()) return replaced_by.status();
  if (*replaced_by != 0) return "reemplazada por " + std::to_string(*replaced_by);
  return std::string();
}

Row RowOf(const JournalRun& r, const std::string& taken_back, const NumberStyle& style) {
  const JrnRecord& j = r.rec;
  std::string note;
  if (j.REF_RUN != 0) {
    note = (SameText(j.ACTION, kActionRevert) ? "revierte " : "reemplaza ") +
           std::to_string(j.REF_RUN);
  } else if (SameText(j.STATUS, kRunPending)) {
    note = "pendiente de aprobación";
  } else if (SameText(j.STATUS, kRunRejected)) {
    note = "rechazada por " + RTrim(j.DECIDED_BY) + ": " + RTrim(j.REASON);
  } else if (!SameText(j.STATUS, kRunCompleted)) {
    note = RTrim(j.MESSAGE);
  } else if (!IsBlank(j.DECIDED_BY)) {
    note = "aprobada por " + RTrim(j.DECIDED_BY);
  }
  // Nothing of a reverted or replaced run is left in NVN: said first, before anything else.
  if (!taken_back.empty()) note = note.empty() ? taken_back : taken_back + "; " + note;
  // A run that did not end has no figures to show; a reversal's take back what its run added.
  const bool figures = HasFigures(j);
  auto figure = [&](const std::string& text) { return figures ? text : std::string("-"); };
  return {{std::to_string(r.id), StatusShown(j), PeriodText(j), DateTime(RTrim(j.STARTED), style),
           RTrim(j.USER_NAME), figure(Count(j.NOVELTIES, style)),
           figure(Money(SignedValue(j), style)), figure(Count(j.LINES, style))},
          NoteCut(note, 60)};
}

}  // namespace

int RunsCommand(const RunsRequest& request, std::ostream& out, std::ostream& err) {
  RunListFilter filter = request.filter;
  if (!request.estado.empty()) {
    filter.status = StatusCode(request.estado);
    if (filter.status.empty()) {
      err << "Estado desconocido: " << request.estado
          << " (completada, cancelada, detenida, prueba, pendiente o rechazada)\n";
      return 1;
    }
  }
  auto db = OpenJournalDatabase(request.db, err);
  if (!db || !ExportsClearOfDatabase(*db, request.exports, err)) return 1;
  std::vector<JournalRun> runs;
  if (Status e = ListRuns(*db, filter, runs); !e.ok()) {
    err << "No se puede leer el diario de corridas: " << e.text << '\n';
    return 1;
  }
  if (request.exports.any()) {
    return WriteExports(request.exports, "Corridas del diario", {RunsTable(runs)}, "", out, err)
               ? 0
               : 1;
  }
  if (runs.empty()) {
    out << "No hay corridas en el diario\n";
    return 0;
  }
  const NumberStyle& style = StyleOf(request.style);
  const Row header = {
      {"Corrida", "Estado", "Período", "Inicio", "Usuario", "Novedades", "Valor", "Líneas"},
      "Nota"};
  const bool right[] = {true, false, false, false, false, true, true, true};
  std::vector<Row> rows = {header};
  for (const JournalRun& r : runs) {
    StatusOr<std::string> taken_back = TakenBackNote(*db, r);
    if (!taken_back.ok()) {
      err << "No se puede leer si una corrida posterior revirtió o reemplazó la corrida " << r.id
          << ": " << taken_back.status().text << '\n';
      return 1;
    }
    rows.push_back(RowOf(r, *taken_back, style));
  }
  // Each column as wide as its widest cell: a period or a user is never cut.
  std::vector<std::size_t> width(header.cells.size(), 0);
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      width[i] = std::max(width[i], CharCount(row.cells[i]));
    }
  }
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      line += (i == 0 ? "" : "  ") + Column(row.cells[i], width[i], right[i]);
    }
    if (!row.note.empty()) line += "  " + row.note;
    out << line << '\n';
  }
  return 0;
}

CommandAction AddRunsCommand(CLI::App& rs) {
  auto runs = std::make_shared<RunsRequest>();
  AddDbOption(rs, runs->db);
  rs.add_option("--tipo", runs->filter.tipo, "Solo las corridas de este tipo de nómina")
      ->type_name("TIPO");
  rs.add_option("--clase", runs->filter.clase, "Solo las corridas de esta clase de nómina")
      ->type_name("CLASE");
  rs.add_option("--año,--ano", runs->filter.ano, "Solo las corridas de este año")->type_name("AÑO");
  rs.add_option("--mes", runs->filter.mes, "Solo las corridas de este mes")->type_name("MES");
  rs.add_option("--prd", runs->filter.prd, "Solo las corridas de este período")
      ->type_name("PERÍODO");
  FixedValues(rs.add_option("--estado", runs->estado,
                            "Solo las corridas que terminaron así: completada, cancelada, "
                            "detenida, prueba, pendiente o rechazada"),
              {"completada", "cancelada", "detenida", "prueba", "pendiente", "rechazada"})
      ->type_name("ESTADO");
  rs.add_option("--limite,--limit", runs->filter.limit, "A lo sumo N corridas (por omisión 50)")
      ->check(CLI::Range(1, 1000000).description(""))
      ->type_name("N");
  AddStyleOption(rs, runs->style);
  AddExportOptions(rs, runs->exports, false);
  return [runs](std::ostream& out, std::ostream& err) { return RunsCommand(*runs, out, err); };
}

}  // namespace tavir
