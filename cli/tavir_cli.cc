/*
 * Turns the command line into one request and hands it to the matching command, whose result
 * becomes the exit status. TavirMain declares the subcommands with CLI11, binding each option to a
 * field of a request struct, parses once, and then runs the one subcommand that was given. Help
 * and version end inside the parse; parse errors are reworded in Spanish by matching CLI11's
 * English text and end with status 1. init-db is the one subcommand handled here, by InitDb.
 */
#include "cli/tavir_cli.h"

#include <pwd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "cli/demo_command.h"
#include "cli/diff_command.h"
#include "cli/explain_command.h"
#include "cli/reprint_command.h"
#include "cli/revert_command.h"
#include "cli/run_command.h"
#include "cli/runs_command.h"
#include "cli/show_command.h"
#include "outside/db/database.h"
#include "outside/db/schema.h"
#include "serve/serve_command.h"

namespace tavir {
namespace {

// Opens the target, then creates the tables; either failure is told on standard error and gives 1.
// OpenDatabase gets true here, where `tavir run` passes false. The messages after the opening name
// the database by its DisplayName, not by the text typed for --db.
int InitDb(const std::string& target) {
  Status status;
  auto db = OpenDatabase(target, true, status);
  if (!db) {
    std::cerr << status.text << '\n';
    return 1;
  }
  if (Status e = CreateTables(*db); !e.ok()) {
    std::cerr << "No se pudieron crear las tablas en " << db->DisplayName() << ": " << e.text
              << '\n';
    return 1;
  }
  std::cout << "Tablas listas en " << db->DisplayName() << '\n';
  return 0;
}

// Takes USER first, counting an empty value as unset, then the password database's name for the
// real user id, and an empty string when neither answers. The result is copied into a std::string
// at once, since getpwuid returns storage that a later call may overwrite.
std::string LoginName() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  if (struct passwd* pw = getpwuid(getuid())) return pw->pw_name;
  return "";
}

// The help's labels in Spanish; CLI11 asks its formatter for each one.
std::shared_ptr<CLI::Formatter> SpanishFormatter() {
  auto f = std::make_shared<CLI::Formatter>();
  // The keys must match CLI11's own labels exactly, because the formatter looks them up by text; a
  // label without an entry appears in English. INT and UINT share one word, as the clerk has no
  // use for the difference.
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Usage", "Uso"},
           {"OPTIONS", "OPCIONES"},
           {"SUBCOMMAND", "SUBCOMANDO"},
           {"SUBCOMMANDS", "SUBCOMANDOS"},
           {"REQUIRED", "OBLIGATORIA"},
           {"TEXT", "TEXTO"},
           {"INT", "NÚMERO"},
           {"UINT", "NÚMERO"},
           {"Excludes", "Excluye"},
           {"Needs", "Requiere"},
           {"Positionals", "Argumentos"},
           {"Env", "Variable"},
       }) {
    f->label(key, value);
  }
  f->column_width(34);
  return f;
}

// Printed below the general help and, through the footers, below that of the subcommands.
// RunCommand returns the number of its RunOutcome as the exit status, so a change to that enum's
// values has to be carried over to this table.
constexpr const char* kExitStatuses =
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

// Precedes the exit statuses in the help of `tavir run` only. It describes behaviour that lives in
// the run and its report delivery, so it has to be kept in step with them.
constexpr const char* kRunFooter =
    "Destino por omisión: sin --device, con una terminal se pregunta; sin terminal, preview.\n"
    "disk=ARCHIVO escribe el PDF y printer imprime solo al imprimir: con --print, o contestando s\n"
    "en la vista previa. La vista previa queda en --preview-dir (por omisión, una carpeta de este\n"
    "usuario en TMPDIR que cada corrida reemplaza).";

// CLI11's messages for the parse errors, in Spanish. The option names come from the English text.
// first_word: the command line's first argument when it is not an option (a subcommand's place).
std::string SpanishParseError(const CLI::ParseError& e, const std::string& first_word) {
  // The wording is recognised by prefix, suffix or fragment, so a CLI11 release that rewords a
  // message sends it to the last return, which still shows the English text. The tests run from
  // top to bottom and their order matters where one message satisfies two of them.
  const std::string what = e.what();
  // These helpers only cut by length and do not check that the text is there; each use follows a
  // test that found that same prefix or suffix.
  auto after = [&](const std::string& prefix) { return what.substr(prefix.size()); };
  auto before = [&](const std::string& suffix) {
    return what.substr(0, what.size() - suffix.size());
  };
  auto ends_with = [&](const std::string& suffix) {
    return what.size() >= suffix.size() &&
           what.compare(what.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  // Has to come before the " is required" test: "A subcommand is required" ends that way too, and
  // would be reported as a missing option called "A subcommand".
  if (what.rfind("A subcommand is required", 0) == 0 ||
      what.rfind("Requires at least 1 subcommand", 0) == 0) {
    // CLI11 reports a mistyped subcommand as a missing one. With `tavir runz`, first_word is
    // "runz" and the message names it; with no arguments, or an option in first place, it is empty
    // and the subcommand is said to be missing.
    if (!first_word.empty())
      return "subcomando desconocido: " + first_word +
             " (use init-db, run, runs, show, revert, reprint, diff, explain o demo)";
    return "falta el subcomando: init-db, run, runs, show, revert, reprint, diff, explain o demo";
  }
  if (ends_with(" is required")) return "falta la opción " + before(" is required");
  if (what.rfind("The following argument was not expected: ", 0) == 0) {
    return "argumento no esperado: " + after("The following argument was not expected: ");
  }
  if (what.rfind("The following arguments were not expected: ", 0) == 0) {
    return "argumentos no esperados: " + after("The following arguments were not expected: ");
  }
  if (what.find(" excludes ") != std::string::npos) {
    // The 10 is the length of " excludes ": "--no-print excludes --print" splits into the two
    // option names on either side of it.
    std::size_t at = what.find(" excludes ");
    return what.substr(0, at) + " no se puede usar junto con " + what.substr(at + 10);
  }
  if (what.rfind("Could not convert: ", 0) == 0) {
    return "valor no válido: " + after("Could not convert: ");
  }
  if (what.find("Value ") != std::string::npos &&
      what.find(" not in range ") != std::string::npos) {
    // Takes apart a text such as "--copies: Value 1000 not in range 1 to 999". The name ends at
    // the first colon, the value lies between "Value " (6 characters) and " not in range " (14),
    // and the rest is the range, whose " to " becomes " a ". The result is "valor fuera de rango
    // en --copies: 1000 (de 1 a 999)".
    std::size_t colon = what.find(':');
    std::size_t v = what.find("Value ") + 6;
    std::size_t r = what.find(" not in range ");
    std::string range = what.substr(r + 14);
    std::size_t to = range.find(" to ");
    if (to != std::string::npos) range.replace(to, 4, " a ");
    const std::string value = what.substr(v, r - v);
    const std::string where = colon != std::string::npos ? " en " + what.substr(0, colon) : "";
    // The range check also sees values that are not whole numbers at all.
    const bool whole =
        !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
    // "abc" or "1.5" has characters other than digits and a minus sign, so it is called not valid
    // instead of out of range.
    if (!whole) return "valor no válido" + where + ": " + value + " (un número de " + range + ")";
    return "valor fuera de rango" + where + ": " + value + " (de " + range + ")";
  }
  if (what.find(": At Most 1 required but received ") != std::string::npos) {
    return what.substr(0, what.find(':')) + " se dio más de una vez";
  }
  // Matches texts of the form "--db: 1 required TEXT missing"; what stands before the colon is the
  // option's name.
  if (what.find(" required ") != std::string::npos && ends_with(" missing")) {
    return "falta el valor de " + what.substr(0, what.find(':'));
  }
  if (what.rfind("Expected", 0) == 0 && what.find(" arguments to ") != std::string::npos) {
    // The option's name starts after " arguments to " (14 characters) and runs to the next comma,
    // or to the end of the text when there is none.
    std::size_t at = what.find(" arguments to ") + 14;
    std::size_t comma = what.find(',', at);
    return "falta el valor de " +
           what.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
  }
  // Whatever matched nothing above keeps its English text in parentheses, so the clerk still sees
  // the cause.
  return "argumentos no válidos (" + what + ")";
}

}  // namespace

int TavirMain(int argc, char** argv) {
  CLI::App cli{"TAVIR: Generación Global de Rectroactivo (retroactivo de la nómina)", "tavir"};
  // The formatter and the option group are set before any subcommand is added, because CLI11
  // copies them from the parent when a subcommand is created. Moved further down, they would not
  // reach the subcommands already declared.
  cli.formatter(SpanishFormatter());
  cli.option_defaults()->group("Opciones");
  cli.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  cli.set_version_flag("--version", std::string("tavir ") + TAVIR_VERSION,
                       "Muestra la versión y termina");
  // Exactly one subcommand must be given, which is what lets the chain of tests after the parse
  // stop at the first one that holds.
  cli.require_subcommand(1);
  cli.footer(kExitStatuses);

  // CLI11 keeps references to the bound variables and writes to them during the parse. This string
  // and the request structs below must therefore stay alive, in place, until cli.parse has
  // returned.
  std::string init_db;
  auto* init =
      cli.add_subcommand("init-db", "Crea las tablas de la nómina que falten (no toca los datos)");
  init->group("Subcomandos");
  init->set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  init->add_option("--db", init_db, "Archivo SQLite (o sqlite:RUTA) o URI postgresql://")
      ->required();

  RunRequest run;
  // The login name is stored before the parse, so it stays unless --usuario replaces it.
  run.usuario = LoginName();
  auto* r = cli.add_subcommand("run", "Una corrida de retroactivo para un período de nómina");
  r->group("Subcomandos");
  r->set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  r->footer(std::string(kRunFooter) + "\n\n" + kExitStatuses);
  r->add_option("--db", run.db, "Archivo SQLite (o sqlite:RUTA) o URI postgresql://")->required();
  // The period's parts are bound to strings and go on as typed: "3" and "03" are still different
  // texts when they reach RunCommand.
  r->add_option("--tipo", run.tipo, "Tipo de nómina")->required();
  r->add_option("--clase", run.clase, "Clase de nómina")->required();
  r->add_option("--ano", run.ano, "Año del período")->required();
  r->add_option("--mes", run.mes, "Mes del período")->required();
  r->add_option("--prd", run.prd, "Período")->required();
  r->add_option("--empresa", run.empresa, "Empresa del encabezado del reporte");
  r->add_option("--usuario", run.usuario,
                "Usuario del encabezado del reporte (por omisión: el de la sesión)");
  r->add_option("--device", run.options.device.device,
                "preview | printer[=NOMBRE] | disk=ARCHIVO | metafile=BASE (por omisión: "
                "preguntar en una terminal, si no preview)")
      ->type_name("DESTINO");
  // Range rejects the value during the parse, before any database is opened. Its description is
  // blanked so that the help does not add CLI11's English range to a text that already gives it in
  // Spanish.
  r->add_option("--copies", run.options.device.copies, "Número de copias (1 a 999)")
      ->check(CLI::Range(1, 999).description(""))
      ->type_name("N");
  r->add_flag("--landscape", run.options.device.landscape, "Imprime en horizontal");
  r->add_option("--font", run.options.device.font,
                "Letra del reporte CARA[:TAMAÑO] (tamaño de 5 a 14 puntos)")
      ->type_name("LETRA");
  // Two plain flags that are joined into one answer after the parse. They exclude each other, so
  // giving both is a parse error and not a matter of which comes last.
  bool print = false, no_print = false;
  auto* print_flag =
      r->add_flag("--print", print, "Imprime tras la vista previa cuando nadie puede contestar");
  r->add_flag("--no-print", no_print, "No imprime tras la vista previa (por omisión)")
      ->excludes(print_flag);
  r->add_option("--preview-dir", run.options.preview_dir,
                "Carpeta del PDF y las páginas de la vista previa")
      ->type_name("CARPETA");
  r->add_option("--lines-csv", run.options.lines_csv,
                "Escribe además cada línea impresa en ARCHIVO (CSV)")
      ->type_name("ARCHIVO");
  r->add_flag("--dry-run", run.options.dry_run,
              "Corrida y reporte completos sin escribir en la base de datos");
  r->add_flag("--quiet", run.options.quiet, "Sin indicador de progreso");
  // RunCommand multiplies these seconds by 1000 in an int; the upper bound of 3600 gives
  // 3,600,000, well within its range.
  r->add_option("--lock-wait", run.options.lock_wait_seconds,
                "Espera más larga, en segundos, por un bloqueo de otra sesión (1 a 3600; por "
                "omisión 30)")
      ->check(CLI::Range(1, 3600).description(""))
      ->type_name("SEGUNDOS");
  // A log of the run's reads, for looking into what it asks of its database: not shown in the
  // help.
  r->add_option("--record-reads", run.options.record_reads,
                "Registra cada lectura de la corrida en ARCHIVO")
      ->group("");
  r->add_option("--read-block", run.options.read_block,
                "Empleados leídos juntos por bloque (1 a 5000; 1: cada lectura es una sentencia "
                "propia)")
      ->check(CLI::Range(1, 5000).description(""))
      ->type_name("N");
  // The pointer is kept so that --again can exclude it: novelties left by an earlier run are
  // either withdrawn or added to, and asking for both is refused at the parse.
  auto* replace_flag = r->add_flag("--replace", run.options.replace,
                                   "Retira las novedades que una corrida anterior del período "
                                   "dejó para estos empleados y conceptos, y agrega las nuevas");
  r->add_flag("--again", run.options.again,
              "Agrega las novedades aunque una corrida anterior del período ya las haya dejado")
      ->excludes(replace_flag);

  const char* kDbHelp = "Archivo SQLite (o sqlite:RUTA) o URI postgresql://";
  // A journal's subcommand, in the help's group, with the Spanish help flag and the statuses.
  auto journal_command = [&cli](const char* name, const char* what) {
    // The lambda returns the new subcommand so that the caller can add its options; CLI11 owns the
    // object, and the pointer is valid for as long as cli exists.
    auto* c = cli.add_subcommand(name, what);
    c->group("Subcomandos");
    c->set_help_flag("-h,--help", "Muestra esta ayuda y termina");
    c->footer(kExitStatuses);
    return c;
  };
  RunsRequest runs;
  auto* rs = journal_command("runs", "Lista las corridas del diario, la más reciente primero");
  rs->add_option("--db", runs.db, kDbHelp)->required();
  rs->add_option("--tipo", runs.filter.tipo, "Solo las corridas de este tipo de nómina");
  rs->add_option("--clase", runs.filter.clase, "Solo las corridas de esta clase de nómina");
  rs->add_option("--ano", runs.filter.ano, "Solo las corridas de este año");
  rs->add_option("--mes", runs.filter.mes, "Solo las corridas de este mes");
  rs->add_option("--prd", runs.filter.prd, "Solo las corridas de este período");
  rs->add_option("--estado", runs.estado,
                 "Solo las corridas que terminaron así: completada, cancelada, detenida, prueba")
      ->type_name("ESTADO");
  rs->add_option("--limit", runs.filter.limit, "A lo sumo N corridas (por omisión 50)")
      ->check(CLI::Range(1, 1000000).description(""))
      ->type_name("N");

  ShowRequest show;
  auto* sh = journal_command("show", "El registro y los totales de una corrida");
  sh->add_option("--db", show.db, kDbHelp)->required();
  // A name without dashes makes a positional argument, so the number is given as in `tavir show
  // 12`. It is bound to a 64-bit integer; a word in its place fails in the parse and is reported
  // as a value that is not valid.
  sh->add_option("run", show.run, "Número de la corrida")->required()->type_name("CORRIDA");
  sh->add_option("--lines-csv", show.lines_csv,
                 "Escribe además las líneas impresas de la corrida en ARCHIVO (CSV)")
      ->type_name("ARCHIVO");

  RevertRequest revert;
  // As with run, the session's user is the default, here recorded with the reversal.
  revert.usuario = LoginName();
  auto* rv = journal_command("revert", "Retira las novedades de una corrida que siguen en NVN");
  rv->add_option("--db", revert.db, kDbHelp)->required();
  rv->add_option("run", revert.run, "Número de la corrida")->required()->type_name("CORRIDA");
  rv->add_option("--usuario", revert.usuario,
                 "Usuario registrado con la reversión (por omisión: el de la sesión)");

  ReprintRequest reprint;
  auto* rp = journal_command("reprint", "Imprime otra vez el reporte de una corrida, del diario");
  rp->add_option("--db", reprint.db, kDbHelp)->required();
  rp->add_option("run", reprint.run, "Número de la corrida")->required()->type_name("CORRIDA");
  rp->add_option("--device", reprint.options.device.device,
                 "preview | printer[=NOMBRE] | disk=ARCHIVO | metafile=BASE")
      ->type_name("DESTINO");
  rp->add_option("--copies", reprint.options.device.copies, "Número de copias (1 a 999)")
      ->check(CLI::Range(1, 999).description(""))
      ->type_name("N");
  // Copied into the request's print_answer after the parse. There is no --no-print here, so
  // leaving the flag out is the way to say no.
  bool reprint_print = false;
  rp->add_flag("--print", reprint_print,
               "Imprime tras la vista previa cuando nadie puede contestar");
  rp->add_option("--preview-dir", reprint.options.preview_dir,
                 "Carpeta del PDF y las páginas de la vista previa")
      ->type_name("CARPETA");

  DiffRequest diff;
  auto* df = journal_command(
      "diff", "Compara las líneas de dos corridas, o de una corrida y una corrida de ahora");
  df->add_option("--db", diff.db, kDbHelp)->required();
  df->add_option("run_a", diff.run_a, "Número de la corrida")->required()->type_name("CORRIDA");
  // Not required: the first number fills run_a and a second one, if given, run_b. The parser does
  // not relate run_b to --dry-run; DiffCommand receives both fields as given.
  df->add_option("run_b", diff.run_b, "Número de la segunda corrida")->type_name("CORRIDA");
  df->add_flag("--dry-run", diff.dry_run,
               "Compara con lo que imprimiría ahora una corrida del mismo período");
  df->add_option("--csv", diff.csv, "Escribe las diferencias en ARCHIVO (CSV)")
      ->type_name("ARCHIVO");

  ExplainRequest explain;
  auto* ex = journal_command("explain", "Cómo se calculan las líneas de un empleado, paso a paso");
  // The period can come from a journal run's number or from the options --tipo to --prd, so the
  // parser requires neither and leaves that choice to ExplainCommand. Only the database and the
  // employee are compulsory here.
  ex->add_option("--db", explain.period.db, kDbHelp)->required();
  ex->add_option("run", explain.run, "Número de la corrida (su período; si no, --tipo .. --prd)")
      ->type_name("CORRIDA");
  ex->add_option("--tipo", explain.period.tipo, "Tipo de nómina");
  ex->add_option("--clase", explain.period.clase, "Clase de nómina");
  ex->add_option("--ano", explain.period.ano, "Año del período");
  ex->add_option("--mes", explain.period.mes, "Mes del período");
  ex->add_option("--prd", explain.period.prd, "Período");
  ex->add_option("--empleado", explain.empleado, "Empleado")->required();
  ex->add_option("--concepto", explain.concepto, "Solo este concepto");

  DemoRequest demo;
  auto* d = cli.add_subcommand(
      "demo", "Crea una base de datos de nómina de muestra y hace una corrida sobre ella");
  d->group("Subcomandos");
  d->set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  d->footer(kExitStatuses);
  // default_val shows the folder in the help and also stores it in demo.dir, so the field is
  // filled when --dir is not given.
  d->add_option("--dir", demo.dir, "Carpeta de la base de datos y el reporte de muestra")
      ->default_val("./tavir-demo")
      ->type_name("CARPETA");
  d->add_option("--employees", demo.employees, "Empleados de la nómina de muestra")
      ->check(CLI::Range(1, 10000000).description(""))
      ->type_name("N");
  d->add_flag("--quiet", demo.quiet, "Sin indicador de progreso");

  ServeRequest serve;
  serve.usuario = LoginName();
  auto* sv = cli.add_subcommand("serve", "The clerk's web page on a local web server");
  sv->add_option("--db", serve.db, "SQLite file path (or sqlite:PATH) or postgresql:// URI")
      ->required();
  // Port 0 asks the operating system for a free port. The address and --allow-remote are only
  // collected here and passed to ServeCommand together.
  sv->add_option("--listen", serve.listen,
                 "HOST:PORT to listen on (default 127.0.0.1:0, a free port)");
  sv->add_flag("--allow-remote", serve.allow_remote,
               "Allow --listen on an address other than the loopback address");
  sv->add_option("--usuario", serve.usuario, "User shown in the report header (default: login)");

  // Success derives from ParseError in CLI11, so its handler must come first; the other way round,
  // --help and --version would be reported as argument errors.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return cli.exit(e);  // help or version, on standard output
  } catch (const CLI::ParseError& e) {
    // A first argument that starts with a dash is an option and not a subcommand's name. An empty
    // argument passes the test but yields an empty string, the same as none.
    const std::string first = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
    std::cerr << "tavir: " << SpanishParseError(e, first)
              << "\nUse tavir --help (o tavir SUBCOMANDO "
              << "--help) para ver las opciones.\n";
    // Returns the status listed for bad arguments, in place of CLI11's own code for the error.
    return 1;
  }
  // A CLI11 subcommand converts to true when the parse met it, so each test asks whether that
  // subcommand was the one given.
  if (*init) return InitDb(init_db);
  if (*r) {
    // Must be set before the request is handed over. Without either flag the answer is no, and
    // only --print makes it yes.
    run.options.print_answer = print && !no_print;
    return RunCommand(run, std::cout, std::cerr);
  }
  if (*d) return DemoCommand(demo, std::cout, std::cerr);
  if (*rs) return RunsCommand(runs, std::cout, std::cerr);
  if (*sh) return ShowCommand(show, std::cout, std::cerr);
  if (*rv) return RevertCommand(revert, std::cout, std::cerr);
  if (*df) return DiffCommand(diff, std::cout, std::cerr);
  if (*ex) return ExplainCommand(explain, std::cout, std::cerr);
  if (*rp) {
    reprint.options.print_answer = reprint_print;
    return ReprintCommand(reprint, std::cout, std::cerr);
  }
  if (*sv) return ServeCommand(serve, std::cout, std::cerr);
  return 1;
}

}  // namespace tavir
