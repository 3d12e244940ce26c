// The printer the report's pages go to: a device name, an optional print-to-file redirection and
// a number of copies and the paper. Printing hands the finished PDF to the system's spooler
// (`lp -d NAME -n N -o media=PAPER`)
// or, redirected, writes it to the file, and says what it did: the file written, or the printer
// and the spooler's job.
#pragma once

#include <string>

#include "outside/base/status.h"

namespace tavir {

// What a print produced.
struct PrintReceipt {
  std::string file;     // the file written (print to file); empty when spooled
  std::string printer;  // the printer asked for; empty: the system's default printer
  std::string job;      // the spooler's job id ("Oficina-12"), when it named one
  // The printer the spooler chose when none was asked for, as its job id names it; empty when
  // a printer was asked for or the spooler named no job.
  std::string default_printer;
  int copies = 1;
};

class Printer {
 public:
  // The device in use; empty means the system's default printer.
  const std::string& Device() const { return device_; }
  void SetDevice(const std::string& name) { device_ = name; }
  void SetPrintToFile(const std::string& path) { to_file_ = true, file_ = path; }
  void SetCopies(int copies) { copies_ = copies < 1 ? 1 : copies; }
  // The paper the spooler is to print on, as it names it ("Letter", "A4"): `lp -o media=...`;
  // empty leaves the printer's own.
  void SetMedia(const std::string& media) { media_ = media; }
  const std::string& Media() const { return media_; }
  bool PrintsToFile() const { return to_file_; }
  const std::string& File() const { return file_; }
  int Copies() const { return copies_; }

  // Prints the PDF and fills `receipt` (when given). A failure, with a clear reason, when the file
  // cannot be written or the spooler is missing or refuses the job.
  Status Print(const std::string& pdf_path, PrintReceipt* receipt = nullptr) const;

 private:
  std::string device_;
  bool to_file_ = false;
  std::string file_;
  int copies_ = 1;
  std::string media_;
};

}  // namespace tavir
