#include "cli/subcommands.h"

#include "cli/demo_command.h"
#include "cli/diff_command.h"
#include "cli/explain_command.h"
#include "cli/init_db_command.h"
#include "cli/reprint_command.h"
#include "cli/revert_command.h"
#include "cli/run_command.h"
#include "cli/runs_command.h"
#include "cli/serve_command.h"
#include "cli/show_command.h"

namespace tavir {
namespace {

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
    {"demo", "muestra", "Crea una base de datos de nómina de muestra y hace una corrida sobre ella",
     AddDemoCommand},
    {"serve", "servir", "La página web del liquidador en un servidor web local", AddServeCommand},
};

}  // namespace

std::span<const Subcommand> Subcommands() { return kSubcommands; }

std::string SubcommandList() {
  std::string list;
  const std::span<const Subcommand> all = Subcommands();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) list += i + 1 == all.size() ? " o " : ", ";
    list += all[i].name;
  }
  return list;
}

}  // namespace tavir
