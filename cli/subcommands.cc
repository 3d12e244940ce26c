/*
 * Keeps the subcommands as one constant table, from which both the command line and the Spanish
 * list of names are drawn. TavirMain walks the rows through Subcommands() and calls each row's add
 * function, while SubcommandList() joins the first string of every row. A row's place in the table
 * is therefore its place in both.
 */
#include "cli/subcommands.h"

#include "cli/accounts_command.h"
#include "cli/approval_command.h"
#include "cli/audit_command.h"
#include "cli/demo_command.h"
#include "cli/diff_command.h"
#include "cli/explain_command.h"
#include "cli/init_db_command.h"
#include "cli/reprint_command.h"
#include "cli/revert_command.h"
#include "cli/run_command.h"
#include "cli/runs_command.h"
#include "cli/serve_command.h"
#include "cli/settings_command.h"
#include "cli/show_command.h"

namespace tavir {
namespace {

// The first three fields are all plain strings, so swapping two of them still compiles. The first
// is the one SubcommandList() prints: the approval row is listed as "aprobar", not "approve".
// Names and aliases must differ across rows, because CLI11 throws when a subcommand repeats one.
constexpr Subcommand kSubcommands[] = {
    {"init-db", "crear-tablas", "Crea las tablas de la nómina que falten (no toca los datos)",
     AddInitDbCommand},
    {"run", "corrida", "Una corrida de retroactivo para un período de nómina", AddRunCommand},
    {"runs", "corridas", "Lista las corridas del diario, la más reciente primero", AddRunsCommand},
    {"show", "mostrar", "El registro y los totales de una corrida", AddShowCommand},
    {"revert", "revertir", "Retira las novedades de una corrida que siguen en NVN",
     AddRevertCommand},
    {"reprint", "reimprimir", "Imprime otra vez el reporte de una corrida, del diario",
     AddReprintCommand},
    {"diff", "comparar",
     "Compara las líneas de dos corridas, o de una corrida y una corrida de ahora", AddDiffCommand},
    {"explain", "explicar", "Cómo se calculan las líneas de un empleado, paso a paso",
     AddExplainCommand},
    {"aprobar", "approve",
     "Aprueba una corrida pendiente: sus novedades pasan a NVN (rol aprobador, otra persona)",
     AddApproveCommand},
    {"rechazar", "reject",
     "Rechaza una corrida pendiente, con un motivo: sus novedades no pasan a NVN",
     AddRejectCommand},
    {"usuarios", "users", "Las cuentas de TAVIR: agregar, listar, cambiar clave o rol, desactivar",
     AddAccountsCommand},
    {"ajustes", "settings", "Los ajustes de la base de datos: la aprobación de las corridas",
     AddSettingsCommand},
    {"auditoria", "auditoría", "El registro de auditoría: quién hizo qué, cuándo y desde dónde",
     AddAuditCommand},
    {"demo", "muestra", "Crea una base de datos de nómina de muestra y hace una corrida sobre ella",
     AddDemoCommand},
    {"serve", "servir", "La página web del liquidador en un servidor web local", AddServeCommand},
};

}  // namespace

// The span takes its length from the array, which lives as long as the program, so callers may
// keep it.
std::span<const Subcommand> Subcommands() { return kSubcommands; }

std::string SubcommandList() {
  std::string list;
  const std::span<const Subcommand> all = Subcommands();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The separator goes before a name: with three rows, i = 1 gets ", " and i = 2 gets " o ",
    // giving "a, b o c".
    if (i > 0) list += i + 1 == all.size() ? " o " : ", ";
    list += all[i].name;
  }
  return list;
}

}  // namespace tavir
