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

// The print spooler cannot run here (no print server, no printer). In its place a stand-in `lp`
// script, first on PATH, writes each argument it receives on a line of its own into a file and
// exits with the status the test asks for. It checks what the printer hands to the spooler.
class FakeSpooler {
 public:
  explicit FakeSpooler(const ScratchDir& scratch, int exit_status = 0)
      : bin_(scratch.File("bin")), record_(scratch.File("lp-args")) {
    std::filesystem::create_directories(bin_);
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                         record_ + "'\nexit " + std::to_string(exit_status) + "\n";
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
    std::string error;
    EXPECT_TRUE(printer.Print(pdf, error)) << error;
    EXPECT_EQ(error, "");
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
  std::string error;
  EXPECT_FALSE(Printer().Print(scratch.File("r.pdf"), error));
  EXPECT_NE(error.find("lp"), std::string::npos) << error;
  EXPECT_NE(error.find("4"), std::string::npos) << error;
}

TEST(Printer, MissingSpoolerIsAClearError) {
  ScratchDir scratch;
  ScopedEnv path("PATH", scratch.path());
  WriteWholeFile(scratch.File("r.pdf"), "%PDF");
  std::string error;
  EXPECT_FALSE(Printer().Print(scratch.File("r.pdf"), error));
  EXPECT_EQ(error.rfind("no se encontro el comando lp", 0), 0u) << error;
}

TEST(Printer, PrintToFileCopiesThePdfAndLeavesTheSpoolerAlone) {
  ScratchDir scratch;
  FakeSpooler lp(scratch);
  WriteWholeFile(scratch.File("r.pdf"), "%PDF report");
  WriteWholeFile(scratch.File("out.pdf"), "old");
  Printer printer;
  printer.SetPrintToFile(scratch.File("out.pdf"));
  std::string error;
  EXPECT_TRUE(printer.Print(scratch.File("r.pdf"), error)) << error;
  EXPECT_EQ(ReadWholeFile(scratch.File("out.pdf")), "%PDF report");
  EXPECT_FALSE(std::filesystem::exists(scratch.File("lp-args")));

  printer.SetPrintToFile(scratch.File("missing/out.pdf"));
  EXPECT_FALSE(printer.Print(scratch.File("r.pdf"), error));
  EXPECT_NE(error.find("missing/out.pdf"), std::string::npos) << error;
}

}  // namespace
}  // namespace tavir
