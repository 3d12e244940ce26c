/*
 * Supplies the option registration, help text and defaults that the subcommands have in common.
 * The two Add functions bind a caller's string by reference, so that string must outlive the
 * parsing; StyleOf later turns the parsed style name into the style itself.
 */
#include "cli/command_help.h"

#include <pwd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>

#include "cli/option_table.h"

namespace tavir {

// The header declares this array extern; without that declaration a namespace-level const would be
// private to this file and the other files could not link to it.
const char kDbHelp[] = "Archivo SQLite (o sqlite:RUTA) o URI postgresql://";

const char kExitStatuses[] =
    "Estado de salida:\n"
    "  0    la corrida terminó\n"
    "  1    el comando no pudo empezar (argumentos, base de datos que no abre o no admite\n"
    "       escritura, parámetros PRT)\n"
    "  2    la corrida se canceló (una verificación de parámetros, ningún destino elegido, otra\n"
    "       corrida del mismo período en curso, un período que el calendario no tiene, la base\n"
    "       de datos siguió bloqueada); nada se escribió\n"
    "  3    la detuvo una sentencia o una novedad que la base de datos rechazó, un bloqueo que\n"
    "       duró más que la espera, la conexión perdida o el disco lleno; no queda ninguna\n"
    "       novedad\n"
    "  4    las novedades quedaron registradas pero el reporte no llegó a una salida pedida\n"
    "       (impresora, archivo, metarchivos, vista previa, archivo de líneas); no repita la\n"
    "       corrida: el mensaje dice cómo obtener el reporte sin registrarlas de nuevo\n"
    "  130  Ctrl-C, 143 SIGTERM: interrumpida antes de registrar; nada se escribió\n";

void AddDbOption(CLI::App& command, std::string& target) {
  command.add_option("--db", target, kDbHelp)->required()->type_name("BASE");
}

void AddStyleOption(CLI::App& command, std::string& name) {
  std::string names;
  for (const std::string& n : StyleNames()) names += (names.empty() ? "" : ", ") + n;
  // Set before parsing, so the caller's string holds the report's style when --estilo is absent,
  // whatever it held before.
  name = ReportStyle().name;
  CLI::Option* option =
      command.add_option("--estilo", name,
                         "Estilo de las cifras y las fechas: " + names +
                             " (por omisión reporte, el del reporte: 382,322,050.00 y 02.01.2027; "
                             "coma-decimal: 382.322.050,00 y 02/01/2027)");
  option->type_name("ESTILO")->check(CLI::Validator(
      [](std::string& value) -> std::string {
        // For a CLI11 validator an empty string means the value is accepted; any other text is the
        // error shown.
        if (StyleNamed(value) != nullptr) return "";
        std::string known;
        for (const std::string& n : StyleNames()) known += (known.empty() ? "" : ", ") + n;
        return "estilo desconocido " + value + " (use " + known + ")";
      },
      ""));
  FixedValues(option, StyleNames());
}

const NumberStyle& StyleOf(const std::string& name) {
  // The fallback keeps the reference valid for a name that did not pass through the option's
  // check.
  const NumberStyle* style = StyleNamed(name);
  return style != nullptr ? *style : ReportStyle();
}

std::string LoginName() {
  // A USER that is set but empty counts as unset, so the lookup goes on to the password database.
  if (const char* user = std::getenv("USER"); user && *user) return user;
  if (struct passwd* pw = getpwuid(getuid())) return pw->pw_name;
  return "";
}

}  // namespace tavir
