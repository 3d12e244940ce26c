/*
 * Shows whether a database requires approval of its runs, after changing that setting when asked
 * to. The word given is checked before the database is opened, and the right to change before
 * anything is written. The answer printed is read through ApprovalSetting in both cases, not taken
 * from the argument.
 */
#include "cli/settings_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "access/settings.h"
#include "cli/command_help.h"
#include "cli/command_rights.h"
#include "cli/journal_access.h"

namespace tavir {
namespace {

struct SettingsRequest {
  std::string db;
  std::string require;  // "", "si" or "no"
};

// "sí", "si", "s", "no", "n": the answer; none for another word.
std::optional<bool> YesOrNo(const std::string& word) {
  // Exact spellings, with no folding of case: "SÍ" gives true, while "Sí" matches neither list and
  // gives none.
  if (word == "sí" || word == "si" || word == "s" || word == "SÍ" || word == "SI") return true;
  if (word == "no" || word == "n" || word == "NO") return false;
  return std::nullopt;
}

int Settings(const SettingsRequest& r, std::ostream& out, std::ostream& err) {
  // Three states: none only shows the setting, true and false change it. The later test asks
  // whether an answer was given, not whether it was yes, so "no" also reaches SetApproval.
  std::optional<bool> require;
  if (!r.require.empty()) {
    require = YesOrNo(r.require);
    if (!require) {
      err << "--exigir-aprobacion toma sí o no, no " << r.require << '\n';
      return 1;
    }
  }
  auto db = OpenJournalDatabase(r.db, err);
  if (!db) return 1;
  if (require) {
    Actor actor;
    // Must come before the change: it decides whether the change may go on, and SetApproval is
    // then given the same actor.
    if (!MayAct(*db, Right::kChangeSettings, WithoutAccounts::kRefused, Superuser::kMay, actor,
                err)) {
      return 2;
    }
    if (Status e = SetApproval(*db, actor, *require); !e.ok()) {
      err << "No se pudo cambiar el ajuste: " << e.text << '\n';
      return 3;
    }
  }
  StatusOr<bool> approval = ApprovalSetting(*db);
  if (!approval.ok()) {
    err << "No se pueden leer los ajustes: " << approval.status().text << '\n';
    return 1;
  }
  out << "Aprobación exigida en " << db->DisplayName() << ": " << (*approval ? "sí" : "no")
      << (*approval ? " (cada corrida queda pendiente hasta que otra persona con el rol "
                      "aprobador la apruebe)"
                    : "")
      << '\n';
  return 0;
}

}  // namespace

CommandAction AddSettingsCommand(CLI::App& command) {
  auto r = std::make_shared<SettingsRequest>();
  AddDbOption(command, r->db);
  command
      .add_option("--exigir-aprobacion", r->require,
                  "sí: cada corrida queda pendiente de aprobación (sus novedades no van a NVN "
                  "hasta que otra persona la apruebe); no: las corridas registran sus novedades "
                  "al terminar (por omisión)")
      ->type_name("SÍ|NO");
  return [r](std::ostream& out, std::ostream& err) { return Settings(*r, out, err); };
}

}  // namespace tavir
