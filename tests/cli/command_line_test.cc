// The command line speaks Spanish: help with the exit statuses and the default device (argument
// errors: command_line_mistakes_test.cc), and the benchmark's --record-reads kept out of the help
// but working.
// The demo works in a folder of any length.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "cli/subcommands.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

TEST(CommandLine, HelpIsSpanishWithExitStatusesAndTheDefaultDevice) {
  RunResult top = RunTavir({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("Uso: tavir"), std::string::npos) << top.out;
  EXPECT_NE(top.out.find("Subcomandos:"), std::string::npos) << top.out;
  EXPECT_NE(top.out.find("Estado de salida:"), std::string::npos) << top.out;

  RunResult run = RunTavir({"run", "--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* expected :
       {"Uso: tavir run [OPCIONES]", "--db BASE (obligatorio)", "Número de copias",
        "--año AÑO (obligatorio)         Año del período (también --ano)",
        "--letra NOMBRE[:TAMAÑO]         Letra del reporte",
        "--destino DESTINO               pantalla | impresora[=NOMBRE] | disco=ARCHIVO",
        "Destino por omisión: sin --destino, con una terminal se pregunta; sin terminal, pantalla",
        "  4    las novedades quedaron registradas", "  130  Ctrl-C, 143 SIGTERM"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  // Every line fits 100 columns, counted in characters.
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    const std::string line = run.out.substr(start, end - start);
    std::size_t chars = 0;
    for (unsigned char ch : line) chars += (ch & 0xC0) != 0x80;
    EXPECT_LE(chars, 100u) << line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const char* english :
       {"--record-reads", "Usage", "REQUIRED", "Options", "Print ", "OBLIGATORIA", "CARA"}) {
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

// The version is the project's one version, CMake's project(VERSION), as `tavir --version` says.
TEST(CommandLine, VersionIsTheProjectsVersion) {
  const std::string cmake = ReadWholeFile(std::string(TAVIR_SOURCE_DIR) + "/CMakeLists.txt");
  std::smatch version;
  ASSERT_TRUE(std::regex_search(cmake, version, std::regex("project\\(tavir VERSION ([0-9.]+)")));
  EXPECT_EQ(version[1], TAVIR_VERSION);
  RunResult r = RunTavir({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tavir " + version[1].str() + "\n");
}

// Hidden from the help, the benchmark's option still records the run's reads.
TEST(CommandLine, RecordReadsStillWorks) {
  E2eDb db("sqlite");
  db.Exec(kBasePayroll);
  const std::string reads = db.dir() + "/reads.log";
  RunResult r = RunPeriod(db, {"--dry-run", "--record-reads", reads});
  // Must end the test on failure: file_size throws when the file does not exist, which would hide
  // the run's own error text.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(std::filesystem::file_size(reads), 0u);
}

// The test creates only the scratch folder, so the demo has to make the nested folders itself.
TEST(CommandLine, DemoRunsInAFolderWithALongPathAndBlanks) {
  ScratchDir scratch;
  // The added part alone is 125 characters: 44 for the first text with its slash, 70 for the run
  // of d, 11 for "/tavir demo". The longer folder name stays at 113.
  const std::string dir = scratch.path() + "/una carpeta de muestra con un nombre largo " +
                          std::string(70, 'd') + "/tavir demo";
  // Guards the test's own premise, so that a shortened name cannot turn this into a test of an
  // ordinary path.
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
