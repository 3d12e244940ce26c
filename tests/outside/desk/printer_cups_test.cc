// The printer against a real spooler: `lp` of CUPS talking to the private print server of
// scripts/cups-test-server, whose printers write each job's PDF to a file. What reaches the file
// is what the spooler printed: the report's pages, as many times as the copies asked, on the
// paper asked for (the server's page log names it); the default paper the server gives a
// printer's jobs is read back as the server names it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "outside/desk/printer.h"
#include "outside/desk/printer_list.h"
#include "support/scratch.h"
#include "support/servers.h"

namespace tavir {
namespace {

using testing::PdfPageCount;
using testing::PrintServer;
using testing::ScopedEnv;
using testing::ScratchDir;

// A small PDF of three blank pages, written by hand so that the page count is known.
std::string ThreePagePdf(const ScratchDir& dir) {
  const std::string path = dir.File("three pages.pdf");
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int i = 0; i < 3; ++i) object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  testing::WriteWholeFile(path, pdf);
  return path;
}

TEST(PrinterCups, PrintsTheAskedCopiesThroughTheSpooler) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  ScratchDir dir;
  const std::string pdf = ThreePagePdf(dir);
  ASSERT_EQ(PdfPageCount(pdf), 3);
  for (int copies : {1, 2}) {
    PrintServer::Printer queue;
    Printer printer;
    printer.SetDevice(queue.name());
    printer.SetCopies(copies);
    PrintReceipt receipt;
    Status printed = printer.Print(pdf, &receipt);
    ASSERT_TRUE(printed.ok()) << printed.text;
    EXPECT_EQ(receipt.printer, queue.name());
    EXPECT_EQ(receipt.job.rfind(queue.name() + "-", 0), 0u) << receipt.job;
    EXPECT_EQ(receipt.copies, copies);
    ASSERT_TRUE(PrintServer::WaitForJob(receipt.job));
    EXPECT_EQ(PdfPageCount(queue.output()), 3 * copies);
  }
}

TEST(PrinterCups, UnknownPrinterAndStoppedServerAreClearFailures) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScratchDir dir;
  const std::string pdf = ThreePagePdf(dir);
  struct Case {
    std::string server, printer, said;
  };
  const Case kCases[] = {
      {PrintServer::Address(), "NoSuchPrinter", "does not exist"},
      // Nothing listens on port 1: a print server that is not running.
      {"127.0.0.1:1", "tavir-pdf", "el servidor de impresión no responde"},
  };
  for (const auto& c : kCases) {
    ScopedEnv server("CUPS_SERVER", c.server);
    Printer printer;
    printer.SetDevice(c.printer);
    Status printed = printer.Print(pdf);
    EXPECT_FALSE(printed.ok()) << c.server;
    EXPECT_EQ(printed.text.rfind("el comando lp rechazó la impresión", 0), 0u) << printed.text;
    EXPECT_NE(printed.text.find(c.said), std::string::npos) << printed.text;
  }
}

// The media of the server's page log for a job ("PRINTER USER JOB [TIME] total PAGES BILLING
// HOST NAME MEDIA SIDES"); empty when the log has no line of it.
std::string LoggedMedia(const std::string& job) {
  const char* dir = std::getenv("TAVIR_TEST_CUPS_DIR");
  std::ifstream log(std::string(dir ? dir : "") + "/log/page_log");
  const std::string number = job.substr(job.rfind('-') + 1);
  std::string line, media;
  while (std::getline(log, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() >= 3 && job.rfind(w[0] + "-", 0) == 0 && w[2] == number) media = w[w.size() - 2];
  }
  return media;
}

TEST(PrinterCups, PrintsOnThePaperAskedAndReadsThePrintersDefault) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  ScratchDir dir;
  const std::string pdf = ThreePagePdf(dir);
  PrintServer::Printer queue;
  // The test's queues take Letter unless a job names its paper.
  EXPECT_EQ(DefaultMedia(queue.name()), "Letter");
  EXPECT_EQ(DefaultMedia(""), "Letter");  // the server's default printer
  EXPECT_EQ(DefaultMedia("NoSuchPrinter"), "");
  struct Case {
    std::string media, logged;
  };
  // A job that names no paper leaves it to the printer: the log has none ("-").
  for (const Case& c : {Case{"A4", "A4"}, Case{"", "-"}}) {
    Printer printer;
    printer.SetDevice(queue.name());
    printer.SetMedia(c.media);
    PrintReceipt receipt;
    Status printed = printer.Print(pdf, &receipt);
    ASSERT_TRUE(printed.ok()) << printed.text;
    ASSERT_TRUE(PrintServer::WaitForJob(receipt.job));
    EXPECT_EQ(LoggedMedia(receipt.job), c.logged) << receipt.job;
  }
}

}  // namespace
}  // namespace tavir
