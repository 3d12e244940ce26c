#include "cli/serve_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command_help.h"
#include "serve/serve_command.h"

namespace tavir {
namespace {

constexpr const char* kServeFooter =
    "Escribe la dirección que se abre en el navegador, con su clave de acceso, y atiende hasta\n"
    "Ctrl-C o SIGTERM.\n"
    "\n"
    "Estado de salida:\n"
    "  0    el servidor se detuvo con Ctrl-C o SIGTERM\n"
    "  1    el servidor no pudo empezar (argumentos, base de datos, dirección ocupada)\n";

}  // namespace

CommandAction AddServeCommand(CLI::App& sv) {
  auto serve = std::make_shared<ServeRequest>();
  serve->usuario = LoginName();
  sv.footer(kServeFooter);
  AddDbOption(sv, serve->db);
  sv.add_option("--escuchar,--listen", serve->listen,
                "Dirección y puerto donde atiende (por omisión 127.0.0.1:0, un puerto libre)")
      ->type_name("DIRECCIÓN:PUERTO");
  sv.add_flag("--remoto,--allow-remote", serve->allow_remote,
              "Permite que --escuchar nombre una dirección que no es la del propio equipo");
  sv.add_option("--usuario", serve->usuario,
                "Usuario del encabezado del reporte (por omisión: el de la sesión)")
      ->type_name("USUARIO");
  return [serve](std::ostream& out, std::ostream& err) { return ServeCommand(*serve, out, err); };
}

}  // namespace tavir
