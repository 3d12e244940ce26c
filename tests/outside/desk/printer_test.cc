#include "outside/desk/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/scratch.h"

namespace tavir {
namespace {

using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::WriteWholeFile;

// What the printer hands to the spooler, argument by argument, and how it reads the spooler's
// answer: a stand-in `lp` script, first on PATH, writes each argument it receives on a line of its
// own into a file, answers as lp does and exits with the status the test asks for. Printing
// through the real spooler and a real print server is tested in printer_cups_test.cc.
class FakeSpooler {
 public:
  explicit FakeSpooler(const ScratchDir& scratch, int exit_status = 0)
      : bin_(scratch.File("bin")), record_(scratch.File("lp-args")) {
    std::filesystem::create_directories(bin_);
    std::string script =
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record_ + "'\n" +
        (exit_status == 0 ? "echo 'request id is Oficina-7 (1 file(s))'\n"
                          : "echo 'lp: The printer or class does not exist.' >&2\n") +
        "exit " + std::to_string(exit_status) + "\n";
    WriteWholeFile(bin_ + "/lp", script);
    chmod((bin_ + "/lp").c_str(), 0755);
    path_.emplace("PATH", bin_);
  }
  std::string Arguments() const { return ReadWholeFile(record_); }
  const std::string& bin() const { return bin_; }

 private:
  std::string bin_, record_;
  std::optional<ScopedEnv> path_;
};

TEST(Printer, HandsThePdfToTheSpooler) {
  struct Case {
    std::string device;
    int copies;
    std::string expected;
  };
  const Case kCases[] = {
      {"", 1, "-n\n1\n--\nREPORT\n"},
      {"Oficina", 3, "-d\nOficina\n-n\n3\n--\nREPORT\n"},
      // A device name typed by the user reaches the spooler as one argument, never as a command.
      {"x; touch PWNED", 1, "-d\nx; touch PWNED\n-n\n1\n--\nREPORT\n"},
  };
  for (const auto& c : kCases) {
    ScratchDir scratch;
    FakeSpooler lp(scratch);
    std::string pdf = scratch.File("report.pdf");
    WriteWholeFile(pdf, "%PDF-1.4");
    Printer printer;
    printer.SetDevice(c.device);
    printer.SetCopies(c.copies);
    PrintReceipt receipt;
    Status printed = printer.Print(pdf, &receipt);
    EXPECT_TRUE(printed.ok()) << printed.text;
    EXPECT_EQ(receipt.printer, c.device);
    EXPECT_EQ(receipt.job, "Oficina-7");
    EXPECT_EQ(receipt.copies, c.copies);
    EXPECT_EQ(receipt.file, "");
    std::string want = c.expected;
    want.replace(want.find("REPORT"), 6, pdf);
    EXPECT_EQ(lp.Arguments(), want) << c.device;
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
  }
}

TEST(Printer, CopiesBelowOneBecomeOne) {
  Printer printer;
  printer.SetCopies(0);
  EXPECT_EQ(printer.Copies(), 1);
}

TEST(Printer, RefusedJobReportsTheStatus) {
  ScratchDir scratch;
  FakeSpooler lp(scratch, 4);
  WriteWholeFile(scratch.File("r.pdf"), "%PDF");
  Status printed = Printer().Print(scratch.File("r.pdf"));
  EXPECT_FALSE(printed.ok());
  EXPECT_NE(printed.text.find("estado 4"), std::string::npos) << printed.text;
  // The spooler's own reason is part of the message.
  EXPECT_NE(printed.text.find("does not exist"), std::string::npos) << printed.text;
}

TEST(Printer, MissingSpoolerIsAClearError) {
  ScratchDir scratch;
  ScopedEnv path("PATH", scratch.path());
  WriteWholeFile(scratch.File("r.pdf"), "%PDF");
  Status printed = Printer().Print(scratch.File("r.pdf"));
  EXPECT_FALSE(printed.ok());
  EXPECT_EQ(printed.text.rfind("no se encontró el comando lp", 0), 0u) << printed.text;
}

TEST(Printer, PrintToFileCopiesThePdfAndLeavesTheSpoolerAlone) {
  ScratchDir scratch;
  FakeSpooler lp(scratch);
  WriteWholeFile(scratch.File("r.pdf"), "%PDF report");
  WriteWholeFile(scratch.File("out.pdf"), "old");
  Printer printer;
  printer.SetPrintToFile(scratch.File("out.pdf"));
  PrintReceipt receipt;
  Status printed = printer.Print(scratch.File("r.pdf"), &receipt);
  EXPECT_TRUE(printed.ok()) << printed.text;
  EXPECT_EQ(receipt.file, scratch.File("out.pdf"));
  EXPECT_EQ(ReadWholeFile(scratch.File("out.pdf")), "%PDF report");
  EXPECT_FALSE(std::filesystem::exists(scratch.File("lp-args")));

  printer.SetPrintToFile(scratch.File("missing/out.pdf"));
  printed = printer.Print(scratch.File("r.pdf"));
  EXPECT_FALSE(printed.ok());
  EXPECT_NE(printed.text.find("missing/out.pdf"), std::string::npos) << printed.text;
}

}  // namespace
}  // namespace tavir
