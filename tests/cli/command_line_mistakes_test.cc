// The command line's mistakes, each met as a good command-line tool meets it: one Spanish line
// that names the mistake and what was most likely meant (an unknown or misspelt option with the
// nearest valid one, every missing option at once, an unknown subcommand), status 1 and the hint
// to the help; and, on a real database, an unknown payroll type, class or period answered with
// the ones the database holds.
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

const std::vector<std::string> kPeriodOfX = {"run", "--db",  "x.db", "--tipo", "Q", "--clase",
                                             "1",   "--año", "2024", "--mes",  "07"};

std::vector<std::string> RunWith(std::vector<std::string> more) {
  std::vector<std::string> args = kPeriodOfX;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(CommandLineMistakes, EachIsOneLineNamingItAndWhatWasMeant) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case kCases[] = {
      // Subcommands.
      {{},
       "falta el subcomando: init-db, run, runs, show, revert, reprint, diff, explain, aprobar, "
       "rechazar, usuarios, ajustes, auditoria, demo o serve"},
      {{"correr"},
       "subcomando desconocido: correr (use init-db, run, runs, show, revert, reprint, diff, "
       "explain, aprobar, rechazar, usuarios, ajustes, auditoria, demo o serve)"},
      {{"corrdia"}, "subcomando desconocido: corrdia (¿quiso decir corrida?)"},
      {{"explian"}, "subcomando desconocido: explian (¿quiso decir explain?)"},
      // A misspelt subcommand followed by its options: the subcommand is the mistake.
      {{"corrdia", "--db", "x.db"}, "subcomando desconocido: corrdia (¿quiso decir corrida?)"},
      {{"rnu", "--db", "x.db", "--tipo", "Q", "--dryrun"},
       "subcomando desconocido: rnu (¿quiso decir run?)"},
      {{"reprnt", "4", "--destino", "pantalla"},
       "subcomando desconocido: reprnt (¿quiso decir reprint?)"},
      {{"correr", "--db", "x.db"},
       "subcomando desconocido: correr (use init-db, run, runs, show, revert, reprint, diff, "
       "explain, aprobar, rechazar, usuarios, ajustes, auditoria, demo o serve)"},
      // Unknown and misspelt options: named, with the nearest valid one and its other name.
      {RunWith({"--prd", "1", "--dryrun"}),
       "opción desconocida: --dryrun (¿quiso decir --prueba, también --dry-run?)"},
      {RunWith({"--prd", "1", "--destinos", "pantalla"}),
       "opción desconocida: --destinos (¿quiso decir --destino?)"},
      {RunWith({"--prd", "1", "--reempl"}),
       "opción desconocida: --reempl (¿quiso decir --reemplazar?)"},
      {RunWith({"--prd", "1", "--anno", "2024"}),
       "opción desconocida: --anno (¿quiso decir --año, también --ano?)"},
      {RunWith({"--prd", "1", "--xyz"}),
       "opción desconocida: --xyz (tavir run --help lista sus opciones)"},
      {RunWith({"--prd", "1", "--copys=2", "--lineascsv", "l.csv"}),
       "opción desconocida: --copys (¿quiso decir --copias?); opción desconocida: --lineascsv "
       "(¿quiso decir --lineas-csv?)"},
      // An unknown option comes first: it often is the missing one, misspelt.
      {{"run", "--db", "x.db", "--tipo", "Q", "--clase", "1", "--anio", "2024"},
       "opción desconocida: --anio (¿quiso decir --año, también --ano?)"},
      // Missing options: all of them in one message.
      {RunWith({}), "falta la opción --prd"},
      {{"run", "--db", "x.db", "--tipo", "Q"}, "faltan las opciones --clase, --año, --mes y --prd"},
      {{"run"}, "faltan las opciones --db, --tipo, --clase, --año, --mes y --prd"},
      {{"init-db"}, "falta la opción --db"},
      {{"show", "--db", "x.db"}, "falta el argumento CORRIDA"},
      {{"explain", "--db", "x.db"}, "falta la opción --empleado"},
      // Values.
      {RunWith({"--prd"}), "falta el valor de --prd"},
      {RunWith({"--prd", "1", "--copias", "0"}),
       "valor fuera de rango en --copias: 0 (de 1 a 999)"},
      {RunWith({"--prd", "1", "--copies", "tres"}),
       "valor no válido en --copias: tres (un número de 1 a 999)"},
      {{"runs", "--db", "x.db", "--estilo", "raro"},
       "valor no válido en --estilo: estilo desconocido raro (use reporte, coma-decimal, "
       "punto-decimal)"},
      // Options that go together badly, or twice.
      {RunWith({"--prd", "1", "--replace", "--again"}),
       "--reemplazar no se puede usar junto con --de-nuevo"},
      {RunWith({"--prd", "1", "--imprimir", "--no-print"}),
       "--imprimir no se puede usar junto con --no-imprimir"},
      {RunWith({"--prd", "1", "--device", "pantalla", "--destino", "impresora"}),
       "--destino se dio más de una vez"},
      {{"revert", "1", "--db", "x.db", "--si", "--prueba"},
       "--si no se puede usar junto con --prueba"},
      {RunWith({"--prd", "1", "sobrante"}), "argumento no esperado: sobrante"},
  };
  for (const auto& c : kCases) {
    RunResult r = RunTavir(c.args, false, {"TAVIR_CONF="});
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_EQ(r.err, "tavir: " + c.said +
                         "\nUse tavir --help (o tavir SUBCOMANDO --help) para ver las opciones.\n");
    EXPECT_EQ(r.out, "");
  }
}

// A command's own refusals of what was asked name its options by their Spanish primary names,
// whichever name was typed.
TEST(CommandLineMistakes, RefusalsNameThePrimaryOption) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case kCases[] = {
      {{"diff", "4", "--db", "x.db"}, "Indique dos corridas, o una corrida y --prueba\n"},
      {{"diff", "4", "5", "--db", "x.db", "--dry-run"},
       "Indique dos corridas, o una corrida y --prueba\n"},
  };
  for (const auto& c : kCases) {
    RunResult r = RunTavir(c.args, false, {"TAVIR_CONF="});
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_EQ(r.err, c.said);
    EXPECT_EQ(r.out, "");
  }
}

// A payroll type, class or period that the database does not hold is answered with those it
// holds; an employee it does not hold ends explain with status 1.
TEST(CommandLineMistakes, UnknownTypeClassPeriodAndEmployeeNameWhatTheDatabaseHolds) {
  E2eDb db("sqlite");
  db.Exec(kBasePayroll);
  struct Case {
    std::vector<std::string> period;  // type, class, year, month, period
    int status;
    std::string said;
  };
  const Case kCases[] = {
      {{"Q1", "1", "2024", "07", "1"},
       1,
       "No hay parámetros de retroactivo (PRT) para el tipo Q1 y la clase 1 en " + db.uri() +
           "; PRT tiene el tipo Q (clase 1)\n"},
      {{"Q", "7", "2024", "07", "1"},
       1,
       "No hay parámetros de retroactivo (PRT) para el tipo Q y la clase 7 en " + db.uri() +
           "; el tipo Q tiene la clase 1\n"},
      {{"Q", "1", "2030", "01", "1"},
       2,
       "En Parametros: El período 2030/01/1 no está en el calendario de nómina (CPR) del tipo Q "
       "y la clase 1; el período más cercano es 2024/07/1 (anterior); el calendario tiene 3 "
       "períodos, del 2024/06/1 al 2024/07/1\n"},
  };
  for (const auto& c : kCases) {
    RunResult r = RunPeriod(db, {"--prueba"}, c.period);
    EXPECT_EQ(r.status, c.status) << c.said;
    EXPECT_EQ(r.err, c.said);
  }
  RunResult nobody = RunTavir({"explain", "--db", db.uri(), "--tipo", "Q", "--clase", "1", "--año",
                               "2024", "--mes", "07", "--prd", "1", "--empleado", "E9"});
  EXPECT_EQ(nobody.status, 1);
  EXPECT_EQ(nobody.err, "No hay un empleado E9 en EMP de " + db.uri() + "\n");
  EXPECT_EQ(nobody.out, "");
  // A lines file that cannot be written is said before the database is opened; none is made.
  const std::string csv = db.dir() + "/no-folder/lineas.csv";
  RunResult lines =
      RunTavir({"run", "--db", db.uri(), "--tipo", "Q", "--clase", "1", "--año", "2024", "--mes",
                "07", "--prd", "1", "--prueba", "--lineas-csv", csv});
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(lines.err, "Archivo de líneas: no existe la carpeta " + db.dir() +
                           "/no-folder, donde va el archivo de líneas " + csv +
                           "; créela o elija otra\n");
  // The Spanish names and the older ones run the same period.
  RunResult spanish = RunTavir({"run", "--db", db.uri(), "--tipo", "Q", "--clase", "1", "--año",
                                "2024", "--mes", "07", "--prd", "1", "--prueba", "--silencio",
                                "--destino", "pantalla", "--carpeta-vista", db.dir() + "/vista"});
  EXPECT_EQ(spanish.status, 0) << spanish.err;
  RunResult english = RunPeriod(db, {"--dry-run"});
  EXPECT_EQ(english.status, 0) << english.err;
}

}  // namespace
}  // namespace tavir::testing
