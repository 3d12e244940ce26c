#include "cli/revert_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "access/machine_login.h"
#include "access/settings.h"
#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "outside/base/number_style.h"
#include "outside/base/text.h"

namespace tavir {

namespace {

// What a reversal of `run` would take back, in one line.
StatusOr<std::string> WhatItTakesBack(Database& db, const JournalRun& run,
                                      const NumberStyle& style) {
  StatusOr<HeldTotals> totals = HeldNoveltyTotals(db, run.id);
  if (!totals.ok()) return totals.status();
  const HeldTotals& held = *totals;
  const JrnRecord& j = run.rec;
  std::string said = "La corrida " + std::to_string(run.id) + " (período " + PeriodText(j) +
                     ", del " + DateTime(RTrim(j.STARTED), style) + ", de " + RTrim(j.USER_NAME) +
                     ") tiene " + Count(held.count, style) + " de sus " +
                     Count(j.NOVELTIES, style) + " novedades aún en NVN";
  if (held.count > 0) {
    said += ": valor " + Money(held.value, style) + ", horas " + Hours(held.hours, style);
  }
  return said;
}

// Says why `run` cannot be reverted and gives the exit status (1: the journal cannot be read,
// 2: a refusal); 0 when it can.
int SayRefusal(Database& db, const JournalRun& run, std::ostream& err) {
  StatusOr<std::string> refusal = RevertRefusal(db, run);
  if (!refusal.ok()) {
    err << "No se puede leer el diario de corridas: " << refusal.status().text << '\n';
    return 1;
  }
  if (refusal->empty()) return 0;
  err << *refusal << '\n';
  return 2;
}

// Yes is an answer that starts with s or S; anything else, or no answer, is no.
bool AnswersYes(std::istream& in, std::ostream& out, std::int64_t run) {
  out << "¿Revertir la corrida " << run << " y retirar esas novedades de NVN? (s/N) " << std::flush;
  std::string answer;
  if (!std::getline(in, answer)) {
    out << '\n';
    return false;
  }
  const std::size_t first = answer.find_first_not_of(" \t");
  return first != std::string::npos && (answer[first] == 's' || answer[first] == 'S');
}

}  // namespace

int RevertCommand(const RevertRequest& request, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(request.db, err);
  if (!db) return 1;
  JournalRun run;
  if (!FindRun(*db, request.run, run, err)) return 1;
  const JrnRecord& j = run.rec;
  const NumberStyle& style = StyleOf(request.style);
  if (int code = SayRefusal(*db, run, err); code != 0) return code;
  RevertBy by{request.usuario, MachineActor(), request.reason};
  StatusOr<bool> approval = ApprovalInForce(*db, request.approval);
  if (!approval.ok()) {
    err << "No se pueden leer los ajustes de la base de datos: " << approval.status().text << '\n';
    return 1;
  }
  if (*approval) {
    StatusOr<Account> account = CommandLineAccount(*db, Right::kRevert);
    if (!account.ok()) {
      err << account.status().text << " (la aprobación de las corridas está exigida)\n";
      return 2;
    }
    if (IsBlank(request.reason) && !request.dry_run) {
      err << "Con la aprobación exigida, una reversión necesita un motivo: --motivo TEXTO\n";
      return 1;
    }
    by.actor.name = account->name;
  }
  StatusOr<std::string> said = WhatItTakesBack(*db, run, style);
  if (!said.ok()) {
    err << "No se pueden leer las novedades de la corrida " << run.id
        << " en NVN: " << said.status().text << '\n';
    return 1;
  }
  out << *said << '\n';
  if (request.dry_run) {
    out << "Prueba: no se retiró nada (sin --prueba, tavir revert " << run.id << " las retira)\n";
    return 0;
  }
  // At a terminal the clerk confirms; a script (no terminal) or --si goes on.
  if (!request.yes && isatty(STDIN_FILENO) == 1 && !AnswersYes(std::cin, out, run.id)) {
    out << "No se revirtió la corrida " << run.id << ": nada cambió\n";
    return 2;
  }
  // A run of the period in progress would link its novelties while they are being taken back.
  if (!db->TryLockPeriod(PeriodLockKey(j.TIPO_NOM, j.CLASE_NOM, j.ANO, j.MES, j.PRD))) {
    err << "En Parametros: Ya hay una Generación de Retroactivo en curso para el período "
        << PeriodText(j) << '\n';
    return 2;
  }
  // Asked again under the lock: another session may have reverted it while the clerk answered.
  if (int code = SayRefusal(*db, run, err); code != 0) return code;
  RevertResult result;
  if (Status e = RevertRun(*db, run.id, by, result); !e.ok()) {
    err << "No se pudo revertir la corrida " << run.id << ": " << e.text << '\n';
    return 3;
  }
  // Only the closing line's wording depends on it: a refused read names no replacing run.
  const std::int64_t replaced_by = ReplacedBy(*db, run.id).value_or(0);
  out << "Corrida " << run.id << " revertida (reversión " << result.reversal
      << "): " << Count(result.taken_back, style) << " novedades retiradas, "
      << Count(result.already_gone, style) << " ya no estaban (consumidas por una nómina"
      << (replaced_by != 0 ? " o reemplazadas por la corrida " + std::to_string(replaced_by) : "")
      << ")\n";
  return 0;
}

CommandAction AddRevertCommand(CLI::App& rv) {
  auto revert = std::make_shared<RevertRequest>();
  revert->usuario = LoginName();
  AddDbOption(rv, revert->db);
  rv.add_option("run", revert->run, "Número de la corrida")->required()->type_name("CORRIDA");
  rv.add_option("--usuario", revert->usuario,
                "Usuario registrado con la reversión (por omisión: el de la sesión)")
      ->type_name("USUARIO");
  auto* yes = rv.add_flag("--si,--sí", revert->yes,
                          "Revierte sin preguntar (en una terminal se pregunta antes)");
  rv.add_flag("--prueba,--dry-run", revert->dry_run,
              "Solo dice qué retiraría, sin tocar la base de datos")
      ->excludes(yes);
  rv.add_option("--motivo", revert->reason,
                "Por qué se revierte (queda en el diario; necesario con la aprobación exigida)")
      ->type_name("TEXTO");
  rv.add_flag("--aprobacion,--aprobación", revert->approval,
              "Trata la base de datos como si exigiera la aprobación de las corridas (la clave "
              "aprobacion del archivo de configuración)");
  AddStyleOption(rv, revert->style);
  return
      [revert](std::ostream& out, std::ostream& err) { return RevertCommand(*revert, out, err); };
}

}  // namespace tavir
