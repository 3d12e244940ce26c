// Every outcome of a run is said: the file written, the printer with the spooler's job and the
// copies, the metafiles exported; an asked-for output that was not produced says why and how to
// get it; a report that could not be delivered after the novelties were committed ends with
// status 4 and says that they are posted. Printing goes through the real spooler to the private
// CUPS server (scripts/cups-test-server).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "outside/base/process.h"
#include "support/e2e.h"
#include "support/pdf_text.h"

namespace tavir::testing {
namespace {

namespace fs = std::filesystem;

class ReportDelivery : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (IsSkipped()) return;
    // One employee, one line, one novelty of 600.
    db().Exec(kBasePayroll);
    db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  }
  // `tavir run` of the fixture's period, quiet, with a preview folder of its own, plus `extra`.
  RunResult Run(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"run",
                                     "--db",
                                     db().uri(),
                                     "--tipo",
                                     "Q",
                                     "--clase",
                                     "1",
                                     "--ano",
                                     "2024",
                                     "--mes",
                                     "07",
                                     "--prd",
                                     "1",
                                     "--quiet",
                                     "--preview-dir",
                                     db().dir() + "/preview-" + std::to_string(++runs_)};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavir(args);
  }
  std::string Novelties() { return db().One("SELECT COUNT(*) FROM NVN"); }

 private:
  int runs_ = 0;
};

// A path of more than a hundred characters with blanks in it.
std::string LongPath(const std::string& dir, const std::string& name) {
  const std::string folder = dir + "/una carpeta con un nombre largo y espacios " +
                             std::string(60, 'x') + "/otra carpeta mas";
  fs::create_directories(folder);
  return folder + "/" + name;
}

TEST_P(ReportDelivery, PrintingThroughTheSpoolerSaysThePrinterTheJobAndTheCopies) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  PrintServer::Printer printer;
  RunResult r = Run({"--device", "printer=" + printer.name(), "--copies", "3", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string job = JobIdIn(r.out);
  EXPECT_EQ(job.rfind(printer.name() + "-", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Reporte impreso en la impresora " + printer.name() + ": trabajo " + job +
                       ", 3 copias de 1 página"),
            std::string::npos)
      << r.out;
  ASSERT_TRUE(PrintServer::WaitForJob(job));
  // The job's file is the report: its one page, three times.
  const std::vector<std::string> pages = PdfPages(printer.output());
  ASSERT_EQ(pages.size(), 3u);
  for (const std::string& page : pages) {
    EXPECT_NE(page.find("Novedades de Retroactividad"), std::string::npos) << page;
    EXPECT_NE(page.find("Total General"), std::string::npos) << page;
  }
  EXPECT_EQ(Novelties(), "1");
}

TEST_P(ReportDelivery, PrinterWithoutANameIsTheServersDefaultPrinter) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  // Only this test prints to the default printer (the others have printers of their own); its
  // run on the other backend waits.
  PrintServer::DefaultPrinterHeld held;
  RunResult r = Run({"--device", "printer", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string job = JobIdIn(r.out);
  EXPECT_EQ(job.rfind(PrintServer::DefaultPrinter() + "-", 0), 0u) << r.out;
  EXPECT_NE(
      r.out.find("Reporte impreso en la impresora predeterminada (" +
                 PrintServer::DefaultPrinter() + "): trabajo " + job + ", 1 copia de 1 página"),
      std::string::npos)
      << r.out;
  ASSERT_TRUE(PrintServer::WaitForJob(job));
  EXPECT_EQ(PdfPageCount(PrintServer::DefaultOutput()), 1);
}

// An output that cannot be had is found before the first employee: the run is cancelled
// (status 2), says which output and what to do, and posts nothing.
TEST_P(ReportDelivery, OutputsThatCannotBeHadAreRefusedBeforeTheFirstEmployee) {
  struct Case {
    std::string name;
    std::string server;  // CUPS_SERVER; empty: the private server
    std::vector<std::string> args;
    std::string said;
  };
  const std::string dir = db().dir();
  fs::create_directories(dir + "/a folder");
  const std::vector<Case> kCases = {
      {"unknown printer",
       "",
       {"--destino", "impresora=NoSuchPrinter", "--imprimir"},
       "Impresión: no hay una impresora NoSuchPrinter en el servidor de impresión: revise el "
       "nombre (lpstat -e lista las impresoras); las impresoras son "},
      {"stopped print server",
       "127.0.0.1:1",
       {"--destino", "impresora=tavir-pdf", "--imprimir"},
       "Impresión: el servidor de impresión no responde: no se puede imprimir en la impresora "
       "tavir-pdf; revise que CUPS esté en marcha"},
      {"missing folder of the file",
       "",
       {"--destino", "disco=" + dir + "/nodir/out.pdf"},
       "Impresión: no existe la carpeta " + dir + "/nodir, donde va el archivo " + dir +
           "/nodir/out.pdf; créela o elija otra"},
      {"a folder for a file",
       "",
       {"--destino", "disco=" + dir + "/a folder"},
       "Impresión: " + dir + "/a folder es una carpeta; nombre el archivo que se escribe"},
      {"missing folder of the metafiles",
       "",
       {"--destino", "metarchivo=" + dir + "/nodir/NOV"},
       "Metarchivos: no existe la carpeta " + dir + "/nodir, donde va el metarchivo " + dir +
           "/nodir/NOV001.wmf; créela o elija otra"},
      {"preview folder under a file",
       "",
       {"--destino", "pantalla", "--carpeta-vista", dir + "/lines-file/vista"},
       "Vista previa: " + dir + "/lines-file no es una carpeta: la carpeta " + dir +
           "/lines-file/vista no se puede crear allí"},
  };
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  WriteWholeFile(dir + "/lines-file", "x");
  for (const auto& c : kCases) {
    ScopedEnv server("CUPS_SERVER", c.server.empty() ? PrintServer::Address() : c.server);
    std::vector<std::string> args = {"run",     "--db",  db().uri(), "--tipo",    "Q",
                                     "--clase", "1",     "--año",    "2024",      "--mes",
                                     "07",      "--prd", "1",        "--silencio"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunTavir(args);
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("; la corrida se cancela sin escribir nada\n"), std::string::npos)
        << c.name << "\n"
        << r.err;
    EXPECT_EQ(r.out.find("Empleados:"), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_EQ(Novelties(), "0") << c.name;
  }
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JRN WHERE STATUS <> 'cancelled'"), "0");
}

// Printing that fails after the commit (the printer was there, but refused the job): status 4,
// the novelties stay posted and the message says so and how to get the report without posting
// again.
TEST_P(ReportDelivery, UndeliveredReportAfterTheCommitEndsWithItsOwnStatus) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  PrintServer::Printer printer;
  printer.RejectJobs();
  const std::string dir = db().dir();
  RunResult r = Run({"--device", "printer=" + printer.name(), "--print"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("Impresión: el comando lp rechazó la impresión (estado 1): la impresora " +
                       printer.name() + " no acepta trabajos: pida que la habiliten (cupsaccept " +
                       printer.name() + ") (lp: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Las novedades ya están registradas en la base de datos, pero el reporte "
                       "no se entregó"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("No repita la corrida"), std::string::npos) << r.err;
  // The message names the command that reprints this run, with its number.
  std::smatch number;
  ASSERT_TRUE(std::regex_search(r.out, number, std::regex("Corrida ([0-9]+)\n"))) << r.out;
  const std::string run = number[1];
  EXPECT_NE(r.err.find("con: tavir reprint " + run + " --db "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" --destino printer=" + printer.name() + " --imprimir."), std::string::npos)
      << r.err;
  EXPECT_EQ(Novelties(), "1");
  // As the message says, the reprint gives the report and posts nothing more.
  const std::string again = dir + "/again.pdf";
  RunResult reprint = RunTavir({"reprint", run, "--db", db().uri(), "--destino", "disco=" + again,
                                "--carpeta-vista", dir + "/reprinted"});
  EXPECT_EQ(reprint.status, 0) << reprint.err;
  EXPECT_EQ(PdfPageCount(again), 1);
  EXPECT_EQ(Novelties(), "1");
  // A dry run that cannot deliver says that nothing was written.
  RunResult dry = Run({"--device", "printer=" + printer.name(), "--print", "--dry-run"});
  EXPECT_EQ(dry.status, 4) << dry.err;
  EXPECT_NE(dry.err.find("Nada se escribió en la base de datos"), std::string::npos) << dry.err;
  EXPECT_EQ(Novelties(), "1");
}

// A file named on the command line is written without the print question; outputs that a
// destination gives only when printing, held back (--no-imprimir) or not asked for, are not
// produced, and the run says so and how to get them.
TEST_P(ReportDelivery, DestinationsThatWaitForPrintingSayHowToGetTheirOutput) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  PrintServer::Printer printer;
  const std::string pdf = db().dir() + "/out.pdf", written = db().dir() + "/written.pdf";
  RunResult disk = Run({"--destino", "disco=" + written});
  EXPECT_EQ(disk.status, 0) << disk.err;
  EXPECT_NE(disk.out.find("Reporte escrito en " + written + " (1 página)"), std::string::npos)
      << disk.out;
  EXPECT_EQ(PdfPageCount(written), 1);
  struct Case {
    std::vector<std::string> args;
    std::string said;       // why the output was not produced
    std::string reprinted;  // the end of the reprint that produces it
  };
  const Case kCases[] = {
      {{"--destino", "disco=" + pdf, "--no-imprimir"},
       "El archivo " + pdf + " no se escribió: se pidió no imprimir (--no-imprimir).",
       " --destino disco=" + pdf + "."},
      {{"--device", "printer=" + printer.name(), "--copies", "3"},
       "No se imprimió en la impresora " + printer.name() +
           " (3 copias): nadie pudo contestar la pregunta de imprimir.",
       " --destino printer=" + printer.name() + " --imprimir."},
  };
  for (const auto& c : kCases) {
    // The same period each time, told to post its novelty again.
    std::vector<std::string> args = c.args;
    args.push_back("--again");
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    // The novelties are posted: the report comes from the journal, never by running again.
    EXPECT_NE(r.out.find("No repita la corrida"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("con: tavir reprint "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.reprinted), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(pdf));
}

// At a terminal, the file chosen at the device menu is written without the print question, as
// one named with --destino is. With --no-imprimir the question is asked; a "no" leaves the file
// unwritten, and the run names the reprint that writes it (the option the person gave, never one
// they did not), which does.
TEST_P(ReportDelivery, DiskChosenAtTheMenuIsWrittenWithoutTheQuestion) {
  if (!OnPath("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  auto quoted = [](const std::string& word) { return "'" + word + "'"; };
  auto at_terminal = [&](const std::string& extra, const std::string& typed) {
    const std::string line = quoted(TAVIR_BIN) + " run --db " + quoted(db().uri()) +
                             " --tipo Q --clase 1 --año 2024 --mes 07 --prd 1 --de-nuevo "
                             "--carpeta-vista " +
                             quoted(db().dir() + "/preview") + extra;
    return RunProgram({"script", "-qec", line, "/dev/null"}, typed, true);
  };
  struct Case {
    std::string extra;   // options beyond the period's
    std::string answer;  // typed after the file's name
    bool written;
    std::string said;
  };
  const std::string file = db().dir() + "/menu.pdf";
  const Case kCases[] = {
      {"", "\n", true, "Reporte escrito en " + file + " (1 página)"},
      {" --no-imprimir", "\n", false,
       "El archivo " + file + " no se escribió: se contestó que no a la pregunta de imprimir."},
      {" --no-imprimir", "n\n", false,
       "El archivo " + file + " no se escribió: se contestó que no a la pregunta de imprimir."},
  };
  for (const Case& c : kCases) {
    fs::remove(file);
    const std::string before = Novelties();
    ProcessResult r = at_terminal(c.extra, "3\n" + file + "\n" + c.answer);
    EXPECT_EQ(r.exit_status, 0) << r.output;
    EXPECT_NE(r.output.find("3 Disco"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("¿Imprimir el reporte?") == std::string::npos, c.written) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_EQ(fs::exists(file), c.written) << r.output;
    EXPECT_EQ(std::stoi(Novelties()), std::stoi(before) + 1);
    EXPECT_EQ(r.output.find("quite --"), std::string::npos) << r.output;
    if (c.written) {
      EXPECT_EQ(PdfPageCount(file), 1);
      continue;
    }
    // The command it names gets the file, from the journal, posting nothing more.
    std::smatch named;
    ASSERT_TRUE(std::regex_search(
        r.output, named, std::regex("con: tavir reprint ([0-9]+) --db .* --destino (\\S+)\\.")))
        << r.output;
    EXPECT_EQ(named[2].str(), "disco=" + file);
    RunResult reprint = RunTavir({"reprint", named[1], "--db", db().uri(), "--destino", named[2],
                                  "--carpeta-vista", db().dir() + "/reprinted"});
    EXPECT_EQ(reprint.status, 0) << reprint.err;
    EXPECT_EQ(PdfPageCount(file), 1);
    EXPECT_EQ(std::stoi(Novelties()), std::stoi(before) + 1);
  }
}

// Paths of any length, with blanks, for every file the run writes.
TEST_P(ReportDelivery, FilesAtLongPathsAreWrittenAndSaid) {
  const std::string pdf = LongPath(db().dir(), "reporte de retroactivo.pdf");
  const std::string base = LongPath(db().dir(), "paginas del reporte");
  const std::string csv = LongPath(db().dir(), "lineas del reporte.csv");
  const std::string preview = LongPath(db().dir(), "vista previa");
  ASSERT_GT(pdf.size(), 100u);

  RunResult disk =
      RunTavir({"run", "--db",          db().uri(), "--tipo",      "Q",       "--clase",
                "1",   "--ano",         "2024",     "--mes",       "07",      "--prd",
                "1",   "--quiet",       "--device", "disk=" + pdf, "--print", "--lines-csv",
                csv,   "--preview-dir", preview});
  ASSERT_EQ(disk.status, 0) << disk.err;
  EXPECT_NE(disk.out.find("Reporte escrito en " + pdf + " (1 página)"), std::string::npos)
      << disk.out;
  EXPECT_EQ(PdfPageCount(pdf), 1);
  EXPECT_EQ(ReadLinesCsv(csv).rows.size(), 1u);
  EXPECT_TRUE(fs::exists(preview + "/Novedades de Retroactividad.pdf"));
  EXPECT_TRUE(fs::exists(preview + "/page-000001.png"));

  RunResult meta = Run({"--device", "metafile=" + base, "--again"});
  ASSERT_EQ(meta.status, 0) << meta.err;
  EXPECT_NE(
      meta.out.find("Metarchivos: 1 página en " + base + "001.wmf ... y la lista " + base + ".wsy"),
      std::string::npos)
      << meta.out;
  EXPECT_TRUE(fs::exists(base + "001.wmf"));
}

TAVIR_E2E_BACKENDS(ReportDelivery);

}  // namespace
}  // namespace tavir::testing
