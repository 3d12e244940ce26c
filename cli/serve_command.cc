/*
 * Declares the server's command-line options and hands back the action that starts it. The options
 * are bound by reference to the fields of one shared request: CLI11 fills them while parsing, and
 * the action passes the filled request to ServeCommand afterwards. Only the form of single values
 * is checked or tidied here; how the options fit together is left to ServeCommand.
 */
#include "cli/serve_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command_help.h"
#include "serve/serve_command.h"

namespace tavir {
namespace {

constexpr const char* kServeFooter =
    "Escribe la dirección que se abre en el navegador, y atiende hasta Ctrl-C o SIGTERM. Mientras\n"
    "la base de datos no tiene cuentas, la dirección lleva una clave de un solo ingreso (Enter o\n"
    "SIGUSR1 dan otra); con cuentas, se ingresa con una de ellas.\n"
    "\n"
    "Estado de salida:\n"
    "  0    el servidor se detuvo con Ctrl-C o SIGTERM\n"
    "  1    el servidor no pudo empezar (argumentos, base de datos, dirección ocupada)\n";

}  // namespace

CommandAction AddServeCommand(CLI::App& sv) {
  auto serve = std::make_shared<ServeRequest>();
  // Set before --usuario is bound to the same field: without the option this name stays, and a
  // name given on the command line overwrites it.
  serve->usuario = LoginName();
  sv.footer(kServeFooter);
  AddDbOption(sv, serve->db);
  sv.add_option("--escuchar,--listen", serve->listen,
                "Dirección y puerto donde atiende (por omisión 127.0.0.1:0, un puerto libre)")
      ->type_name("DIRECCIÓN:PUERTO");
  sv.add_flag("--remoto,--allow-remote", serve->allow_remote,
              "Permite que --escuchar nombre una dirección que no es la del propio equipo");
  sv.add_option("--usuario", serve->usuario,
                "Usuario de las corridas de la clave de ingreso, en el diario y el encabezado del "
                "reporte (por omisión: el de la sesión); con cuentas, el de la persona que ingresó")
      ->type_name("USUARIO");
  sv.add_option("--tls-cert", serve->tls_cert, "Certificado del servidor (PEM): atiende HTTPS")
      ->type_name("ARCHIVO");
  sv.add_option("--tls-key", serve->tls_key, "Clave privada del certificado (PEM)")
      ->type_name("ARCHIVO");
  // The delimiter splits the value before the transform runs, so each name is trimmed by itself:
  // "uno, dos:8443" arrives as "uno" and "dos:8443".
  sv.add_option("--host", serve->hosts,
                "Nombre con que los navegadores llaman al servidor (uno o más, separados por "
                "comas; NOMBRE o NOMBRE:PUERTO)")
      ->delimiter(',')
      ->transform(CLI::Validator(
          [](std::string& name) {
            // Edits the name in place; the empty string returned is CLI11's sign for "accepted",
            // so no name is refused at this point.
            name = CLI::detail::trim_copy(name);
            return std::string();
          },
          ""))
      ->type_name("NOMBRE");
  sv.add_option("--proxy", serve->proxy,
                "Dirección del proxy inverso que atiende HTTPS por tavir: solo él puede "
                "conectarse sin HTTPS, y su X-Forwarded-For nombra al cliente")
      ->type_name("DIRECCIÓN");
  sv.add_option("--ingreso", serve->ingreso,
                "Cómo ingresan las personas: tavir (cuentas y contraseñas de TAVIR, por omisión) o "
                "pam (la contraseña del sistema; el rol es el de la cuenta de TAVIR)")
      ->type_name("MODO");
  sv.add_flag("--aprobacion,--aprobación", serve->approval,
              "Las corridas de la página quedan pendientes de aprobación aunque la base de datos "
              "no lo exija (la clave aprobacion del archivo de configuración)");
  // The tests' own PAM service folder: not shown in the help.
  sv.add_option("--pam-carpeta", serve->pam_dir, "Carpeta de servicios PAM")->group("");
  // From one second to a day (86400 = 24 x 3600). The empty group hides the option from the help,
  // but it is still parsed and its range still enforced.
  sv.add_option("--sesion-inactiva", serve->idle_seconds, "Segundos de una sesión sin uso")
      ->check(CLI::Range(1, 86400).description(""))
      ->group("");
  AddStyleOption(sv, serve->style);
  sv.add_option("--hilos", serve->threads,
                "Hilos que calculan los empleados de cada corrida (1 a 256; por omisión, uno por "
                "procesador que el proceso puede usar)")
      ->check(CLI::Range(1, 256).description(""))
      ->type_name("N");
  // The copied pointer keeps the request alive after this function returns. CLI11 still holds
  // references into it then, so capturing a plain reference would leave both parser and action
  // with a dead object.
  return [serve](std::ostream& out, std::ostream& err) { return ServeCommand(*serve, out, err); };
}

}  // namespace tavir
