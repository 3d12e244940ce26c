// The command line speaks Spanish: help with the exit statuses and the default device, argument
// errors in one line each, and the benchmark's --record-reads kept out of the help but working.
// The demo works in a folder of any length.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/subcommands.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

TEST(CommandLine, ArgumentErrorsAreSpanish) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<std::string> kRun = {"run", "--db",  "x.db", "--tipo", "Q", "--clase",
                                         "1",   "--ano", "2024", "--mes",  "07"};
  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args = kRun;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case kCases[] = {
      {{},
       "tavir: falta el subcomando: init-db, run, runs, show, revert, reprint, diff, explain, "
       "demo o serve"},
      {{"correr"},
       "tavir: subcomando desconocido: correr (use init-db, run, runs, show, revert, reprint, "
       "diff, explain, demo o serve)"},
      {run({"--prd", "1", "--replace", "--again"}),
       "tavir: --replace no se puede usar junto con --again"},
      {run({}), "tavir: falta la opción --prd"},
      {run({"--prd"}), "tavir: falta el valor de --prd"},
      {run({"--prd", "1", "--copies", "0"}),
       "tavir: valor fuera de rango en --copies: 0 (de 1 a 999)"},
      {run({"--prd", "1", "--copies", "tres"}),
       "tavir: valor no válido en --copies: tres (un número de 1 a 999)"},
      {run({"--prd", "1", "--print", "--no-print"}),
       "tavir: --print no se puede usar junto con --no-print"},
      {run({"--prd", "1", "--device", "preview", "--device", "printer"}),
       "tavir: --device se dio más de una vez"},
      {run({"--prd", "1", "sobrante"}), "tavir: argumento no esperado: sobrante"},
      {{"init-db"}, "tavir: falta la opción --db"},
  };
  for (const auto& c : kCases) {
    RunResult r = RunTavir(c.args);
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Use tavir --help"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CommandLine, HelpIsSpanishWithExitStatusesAndTheDefaultDevice) {
  RunResult top = RunTavir({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("Uso: tavir"), std::string::npos) << top.out;
  EXPECT_NE(top.out.find("Subcomandos:"), std::string::npos) << top.out;
  EXPECT_NE(top.out.find("Estado de salida:"), std::string::npos) << top.out;

  RunResult run = RunTavir({"run", "--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* expected :
       {"Uso: tavir run [OPCIONES]", "--db TEXTO OBLIGATORIA", "Número de copias",
        "Destino por omisión: sin --device, con una terminal se pregunta; sin terminal, preview",
        "  4    las novedades quedaron registradas", "  130  Ctrl-C, 143 SIGTERM"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  for (const char* english : {"--record-reads", "Usage", "REQUIRED", "Options", "Print "}) {
    EXPECT_EQ(run.out.find(english), std::string::npos) << english << "\n" << run.out;
  }
}

// Every row of the subcommands' table is in the help with its Spanish alias, has a Spanish help
// page of its own under either name, and is named by the message about a missing subcommand.
TEST(CommandLine, EverySubcommandOfTheTableIsRegisteredUnderBothNames) {
  RunResult top = RunTavir({"--help"});
  ASSERT_EQ(top.status, 0);
  RunResult missing = RunTavir({});
  for (const Subcommand& s : Subcommands()) {
    EXPECT_NE(top.out.find(std::string(s.name) + ", " + s.alias), std::string::npos)
        << s.name << "\n"
        << top.out;
    EXPECT_NE(missing.err.find(s.name), std::string::npos) << s.name << "\n" << missing.err;
    for (const char* name : {s.name, s.alias}) {
      RunResult help = RunTavir({name, "--help"});
      EXPECT_EQ(help.status, 0) << name;
      EXPECT_EQ(help.out.rfind(std::string(s.summary) + "\nUso: tavir " + s.name, 0), 0u)
          << name << "\n"
          << help.out;
      EXPECT_NE(help.out.find("Muestra esta ayuda y termina"), std::string::npos) << help.out;
      EXPECT_NE(help.out.find("Estado de salida:"), std::string::npos) << help.out;
      for (const char* english : {"Usage", "REQUIRED", "Options", "default", "Allow", " file"}) {
        EXPECT_EQ(help.out.find(english), std::string::npos) << english << "\n" << help.out;
      }
    }
  }
}

// A subcommand runs under its Spanish name as under its English one.
TEST(CommandLine, TheSpanishNameRunsTheSameCommand) {
  E2eDb db("sqlite");
  db.Exec(kBasePayroll);
  RunResult english = RunTavir({"runs", "--db", db.uri()});
  RunResult spanish = RunTavir({"corridas", "--db", db.uri()});
  EXPECT_EQ(english.status, 0) << english.err;
  EXPECT_EQ(spanish.status, 0) << spanish.err;
  EXPECT_EQ(spanish.out, english.out);
  EXPECT_EQ(RunTavir({"servir"}).err.rfind("tavir: falta la opción --db", 0), 0u);
}

// Hidden from the help, the benchmark's option still records the run's reads.
TEST(CommandLine, RecordReadsStillWorks) {
  E2eDb db("sqlite");
  db.Exec(kBasePayroll);
  const std::string reads = db.dir() + "/reads.log";
  RunResult r = RunPeriod(db, {"--dry-run", "--record-reads", reads});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(std::filesystem::file_size(reads), 0u);
}

TEST(CommandLine, DemoRunsInAFolderWithALongPathAndBlanks) {
  ScratchDir scratch;
  const std::string dir = scratch.path() + "/una carpeta de muestra con un nombre largo " +
                          std::string(70, 'd') + "/tavir demo";
  ASSERT_GT(dir.size(), 100u);
  RunResult r = RunTavir({"demo", "--dir", dir, "--employees", "5", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Reporte escrito en " + dir + "/novedades-retroactividad.pdf"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/novedades-retroactividad.pdf"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/lineas.csv"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/preview/page-000001.png"));
}

}  // namespace
}  // namespace tavir::testing
