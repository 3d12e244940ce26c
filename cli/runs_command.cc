#include "cli/runs_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "outside/base/decimal.h"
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
  return "";
}

std::string Column(std::string text, std::size_t width, bool right = false) {
  text = Cut(text, width);
  const std::size_t chars = CharCount(text);
  const std::string pad(width > chars ? width - chars : 0, ' ');
  return right ? pad + text : text + pad;
}

}  // namespace

int RunsCommand(const RunsRequest& request, std::ostream& out, std::ostream& err) {
  RunListFilter filter = request.filter;
  if (!request.estado.empty()) {
    filter.status = StatusCode(request.estado);
    if (filter.status.empty()) {
      err << "Estado desconocido: " << request.estado
          << " (completada, cancelada, detenida o prueba)\n";
      return 1;
    }
  }
  auto db = OpenJournalDatabase(request.db, err);
  if (!db) return 1;
  std::vector<JournalRun> runs;
  if (Status e = ListRuns(*db, filter, runs); !e.ok()) {
    err << "No se puede leer el diario de corridas: " << e.text << '\n';
    return 1;
  }
  if (runs.empty()) {
    out << "No hay corridas en el diario\n";
    return 0;
  }
  out << Column("Corrida", 8, true) << "  " << Column("Estado", 11) << "  " << Column("Período", 16)
      << "  " << Column("Inicio", 19) << "  " << Column("Usuario", 12) << "  "
      << Column("Novedades", 9, true) << "  " << Column("Valor", 14, true) << "  "
      << Column("Líneas", 7, true) << "  Nota\n";
  for (const JournalRun& r : runs) {
    std::string note;
    if (r.rec.REF_RUN != 0) {
      note = (SameText(r.rec.ACTION, kActionRevert) ? "revierte " : "reemplaza ") +
             std::to_string(r.rec.REF_RUN);
    } else if (!SameText(r.rec.STATUS, kRunCompleted)) {
      note = RTrim(r.rec.MESSAGE);
    }
    out << Column(std::to_string(r.id), 8, true) << "  " << Column(StatusWord(r.rec), 11) << "  "
        << Column(PeriodText(r.rec), 16) << "  " << Column(RTrim(r.rec.STARTED), 19) << "  "
        << Column(RTrim(r.rec.USER_NAME), 12) << "  "
        << Column(std::to_string(r.rec.NOVELTIES), 9, true) << "  "
        << Column(FormatNumber(r.rec.VALUE_TOTAL), 14, true) << "  "
        << Column(std::to_string(r.rec.LINES), 7, true) << "  " << Cut(note, 60) << '\n';
  }
  return 0;
}

CommandAction AddRunsCommand(CLI::App& rs) {
  auto runs = std::make_shared<RunsRequest>();
  rs.add_option("--db", runs->db, kDbHelp)->required();
  rs.add_option("--tipo", runs->filter.tipo, "Solo las corridas de este tipo de nómina");
  rs.add_option("--clase", runs->filter.clase, "Solo las corridas de esta clase de nómina");
  rs.add_option("--ano", runs->filter.ano, "Solo las corridas de este año");
  rs.add_option("--mes", runs->filter.mes, "Solo las corridas de este mes");
  rs.add_option("--prd", runs->filter.prd, "Solo las corridas de este período");
  rs.add_option("--estado", runs->estado,
                "Solo las corridas que terminaron así: completada, cancelada, detenida, prueba")
      ->type_name("ESTADO");
  rs.add_option("--limit", runs->filter.limit, "A lo sumo N corridas (por omisión 50)")
      ->check(CLI::Range(1, 1000000).description(""))
      ->type_name("N");
  return [runs](std::ostream& out, std::ostream& err) { return RunsCommand(*runs, out, err); };
}

}  // namespace tavir
