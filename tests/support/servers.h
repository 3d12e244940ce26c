// The private servers the tests run against (scripts/test starts them): a PostgreSQL server
// (TAVIR_TEST_PG_URI) and a CUPS print server (TAVIR_TEST_CUPS_SERVER, its folder in
// TAVIR_TEST_CUPS_DIR). A test whose server is missing skips and says why; under CI (CI=true) it
// fails instead, so that a server that did not start never passes quietly.
//
//   TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
//   PrintServer::Printer printer;                 // a printer of its own, printing to a file
//   ... tavir run --device printer=<printer.name()> --print, with CUPS_SERVER set ...
//   EXPECT_EQ(PdfPageCount(printer.WaitForOutput(job)), 6);
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/scratch.h"

namespace tavir::testing {

// True under CI (the environment variable CI is "true").
bool UnderCi();

#define TAVIR_NEED_SERVER(available, what)                                              \
  do {                                                                                  \
    if (!(available)) {                                                                 \
      if (::tavir::testing::UnderCi()) FAIL() << what << " is not available (CI=true)"; \
      GTEST_SKIP() << what << " is not available: run the tests through scripts/test";  \
    }                                                                                   \
  } while (0)

// The number of pages of a PDF (pdfinfo); -1 when it cannot be read as a PDF.
int PdfPageCount(const std::string& pdf_path);

class PrintServer {
 public:
  static bool Available();
  // host:port of the private server, for CUPS_SERVER.
  static std::string Address();
  // The server's default printer and the file it prints to.
  static std::string DefaultPrinter() { return "tavir-pdf"; }
  static std::string DefaultOutput();

  // Holds the default printer for one test: tests that print to it (the same test on each
  // backend, run in parallel by ctest) would otherwise write its one output file at once.
  class DefaultPrinterHeld {
   public:
    DefaultPrinterHeld();
    ~DefaultPrinterHeld();
    DefaultPrinterHeld(const DefaultPrinterHeld&) = delete;
    DefaultPrinterHeld& operator=(const DefaultPrinterHeld&) = delete;

   private:
    int fd_ = -1;
  };

  // A printer of the test's own on the private server (the generic PDF driver on a file: device
  // in a scratch folder), removed again at the end; tests printing in parallel never share one.
  class Printer {
   public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    const std::string& name() const { return name_; }
    const std::string& output() const { return output_; }
    // The queue stays listed but refuses new jobs (cupsreject), as a printer taken out of use.
    void RejectJobs();

   private:
    ScratchDir dir_;
    std::string name_, output_;
  };

  // Waits until the server has completed the job (lpstat); false when it fails or is not done
  // after a generous bound.
  static bool WaitForJob(const std::string& job);
};

// The spooler's job id in tavir's output ("trabajo tavir-pdf-3"); empty when none is named.
std::string JobIdIn(const std::string& out);

}  // namespace tavir::testing
