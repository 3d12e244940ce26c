/*
 * Decides a pending run from the command line. Registration binds the options to a shared
 * DecisionRequest and returns an action that runs once they are parsed. Approve and Reject take
 * the same path: open the journal, find the run, resolve the login to an account holding the
 * approve right, then apply the decision and turn the outcome into an exit status.
 */
#include "cli/approval_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "access/machine_login.h"
#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "journal/approval.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

// One request type serves both commands; reason stays empty when approving, since the approve
// command has no --motivo.
struct DecisionRequest {
  std::string db;
  std::int64_t run = 0;
  std::string reason;
  std::string style = "reporte";
};

constexpr char kDecisionFooter[] =
    "Estado de salida:\n"
    "  0  decidida\n"
    "  1  el comando no pudo empezar (argumentos, base de datos, una corrida que no existe)\n"
    "  2  no se puede decidir: no es una cuenta con el rol aprobador, es su propia corrida, no\n"
    "     está pendiente, otra corrida del período la retiene, o hay otra corrida o decisión\n"
    "     del período en curso; nada cambió\n"
    "  3  la base de datos rechazó el cambio; nada cambió\n";

// The account the login stands for, with the approver's right; null (said) when it has none.
std::optional<Account> Decider(Database& db, std::ostream& err) {
  StatusOr<Account> account = CommandLineAccount(db, Right::kApprove);
  if (!account.ok()) {
    err << account.status().text << '\n';
    return std::nullopt;
  }
  return *account;
}

int Failed(const Status& e, std::ostream& err) {
  err << e.text << '\n';
  // Code -1 marks a decision that was refused, the footer's status 2; any other failing code is
  // taken as the database's rejection, status 3.
  return e.code == -1 ? 2 : 3;
}

int Approve(const DecisionRequest& r, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(r.db, err);
  if (!db) return 1;
  JournalRun run;
  // The run is looked up before the account, so a run that does not exist gives 1 even when the
  // login has no right to decide.
  if (!FindRun(*db, r.run, run, err)) return 1;
  const std::optional<Account> decider = Decider(*db, err);
  if (!decider) return 2;
  ApprovalResult result;
  if (Status e = ApproveRun(*db, r.run, *decider, MachineActor().origin, result); !e.ok()) {
    return Failed(e, err);
  }
  const NumberStyle& style = StyleOf(r.style);
  out << "Corrida " << r.run << " aprobada por " << decider->name << ": "
      << Count(result.posted, style) << " novedades en NVN";
  // A replaced run number of 0 means that this approval took the place of no earlier run.
  if (result.replaced != 0) {
    out << "; reemplaza la corrida " << result.replaced << " (" << Count(result.taken_back, style)
        << " de sus novedades retiradas de NVN, en la misma transacción)";
  }
  out << '\n';
  return 0;
}

int Reject(const DecisionRequest& r, std::ostream& out, std::ostream& err) {
  // The required option ensures that --motivo is given but not that it says something, so a reason
  // of blanks is stopped here, before the database is opened.
  if (IsBlank(r.reason)) {
    err << "Un rechazo necesita un motivo: --motivo TEXTO\n";
    return 1;
  }
  auto db = OpenJournalDatabase(r.db, err);
  if (!db) return 1;
  JournalRun run;
  if (!FindRun(*db, r.run, run, err)) return 1;
  const std::optional<Account> decider = Decider(*db, err);
  if (!decider) return 2;
  if (Status e = RejectRun(*db, r.run, *decider, MachineActor().origin, r.reason); !e.ok()) {
    return Failed(e, err);
  }
  out << "Corrida " << r.run << " rechazada por " << decider->name
      << ": sus novedades no pasaron a NVN (motivo: " << r.reason << ")\n";
  return 0;
}

std::shared_ptr<DecisionRequest> AddDecisionOptions(CLI::App& command) {
  // The options keep references to these fields and fill them during parsing, after this function
  // has returned. The command's action holds a copy of the pointer, which keeps the request alive
  // until it runs.
  auto r = std::make_shared<DecisionRequest>();
  AddDbOption(command, r->db);
  command.add_option("run", r->run, "Número de la corrida pendiente")
      ->required()
      ->type_name("CORRIDA");
  AddStyleOption(command, r->style);
  command.footer(kDecisionFooter);
  return r;
}

}  // namespace

CommandAction AddApproveCommand(CLI::App& command) {
  auto r = AddDecisionOptions(command);
  return [r](std::ostream& out, std::ostream& err) { return Approve(*r, out, err); };
}

CommandAction AddRejectCommand(CLI::App& command) {
  auto r = AddDecisionOptions(command);
  command.add_option("--motivo", r->reason, "Por qué se rechaza (queda en el diario)")
      ->required()
      ->type_name("TEXTO");
  return [r](std::ostream& out, std::ostream& err) { return Reject(*r, out, err); };
}

}  // namespace tavir
