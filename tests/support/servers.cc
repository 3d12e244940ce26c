/*
 * Drives a private CUPS print server, found through environment variables, by running its client
 * programs, and inspects the PDFs it prints with pdfinfo. Printer names, output paths and the lock
 * file are built from those variables, so a test checks Available() before it uses them. After
 * printing, JobIdIn takes the job id from the program's output and WaitForJob polls with it; only
 * then is the output file complete enough to count its pages.
 */
#include "support/servers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "outside/base/process.h"

namespace tavir::testing {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Runs a CUPS client program against the private server.
ProcessResult Cups(std::vector<std::string> args) {
  // The variable is set in this process for the child to inherit, and goes back to its old value
  // on return.
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  return RunProgram(args, "", true);
}

}  // namespace

bool UnderCi() { return Env("CI") == "true"; }

int PdfPageCount(const std::string& pdf_path) {
  ProcessResult r = RunProgram({"pdfinfo", pdf_path}, "", true);
  if (!r.started || r.exit_status != 0) return -1;
  // The leading newline ties the match to the start of a line; the 7 added below is the length of
  // "\nPages:", and atoi skips the blanks before the number.
  std::size_t at = r.output.find("\nPages:");
  if (at == std::string::npos) return -1;
  return std::atoi(r.output.c_str() + at + 7);
}

bool PrintServer::Available() { return !Address().empty() && !Env("TAVIR_TEST_CUPS_DIR").empty(); }

std::string PrintServer::Address() { return Env("TAVIR_TEST_CUPS_SERVER"); }

std::string PrintServer::DefaultOutput() {
  return Env("TAVIR_TEST_CUPS_DIR") + "/out/" + DefaultPrinter() + ".pdf";
}

PrintServer::DefaultPrinterHeld::DefaultPrinterHeld() {
  const std::string lock = Env("TAVIR_TEST_CUPS_DIR") + "/out/default-printer.lock";
  // Close-on-exec matters: a child that inherited the descriptor would keep the lock after the
  // destructor closes it.
  fd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_GE(fd_, 0) << "cannot open " << lock;
  if (fd_ >= 0) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0) << "cannot lock " << lock;
  }
}

PrintServer::DefaultPrinterHeld::~DefaultPrinterHeld() {
  if (fd_ >= 0) close(fd_);
}

PrintServer::Printer::Printer() {
  static std::atomic<int> serial{0};
  // The process id separates tests run in parallel, the serial the printers within one process.
  name_ = "tavir-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  output_ = dir_.File("job.pdf");
  ProcessResult r =
      Cups({"lpadmin", "-p", name_, "-E", "-v", "file://" + output_, "-P",
            Env("TAVIR_TEST_CUPS_DIR") + "/etc/plainpdf.ppd", "-o", "PageSize=Letter"});
  EXPECT_TRUE(r.started && r.exit_status == 0) << "lpadmin: " << r.output;
}

// The queue goes before its output folder, since dir_ is destroyed only after this body.
PrintServer::Printer::~Printer() { (void)Cups({"lpadmin", "-x", name_}); }

void PrintServer::Printer::RejectJobs() {
  ProcessResult r = Cups({"cupsreject", name_});
  EXPECT_TRUE(r.started && r.exit_status == 0) << "cupsreject: " << r.output;
}

bool PrintServer::WaitForJob(const std::string& job) {
  if (job.empty()) return false;
  // A bound, not a timing: a job of a few pages takes the server well under a second.
  for (int i = 0; i < 600; ++i) {
    ProcessResult done = Cups({"lpstat", "-W", "completed", "-o"});
    // The added blank keeps job "tavir-pdf-3" from matching "tavir-pdf-30".
    if (done.output.find(job + " ") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string JobIdIn(const std::string& out) {
  const std::string marker = "trabajo ";
  std::size_t at = out.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  std::size_t end = out.find_first_of(", \n", at);
  // With no delimiter after the id, end is npos and substr takes the rest of the text.
  return out.substr(at, end - at);
}

}  // namespace tavir::testing
