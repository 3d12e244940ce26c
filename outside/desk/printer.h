// The printer the report's pages go to: a device name, an optional print-to-file redirection and
// a number of copies. Printing hands the finished PDF to the system's spooler (`lp -d NAME -n N`)
// or, redirected, writes it to the file.
#pragma once

#include <string>

namespace tavir {

class Printer {
 public:
  // The device in use; empty means the system's default printer.
  const std::string& Device() const { return device_; }
  void SetDevice(const std::string& name) { device_ = name; }
  void SetPrintToFile(const std::string& path) { to_file_ = true, file_ = path; }
  void SetCopies(int copies) { copies_ = copies < 1 ? 1 : copies; }
  bool PrintsToFile() const { return to_file_; }
  const std::string& File() const { return file_; }
  int Copies() const { return copies_; }

  // Prints the PDF. False, with a clear reason in `error`, when the file cannot be written or the
  // spooler is missing or refuses the job.
  bool Print(const std::string& pdf_path, std::string& error) const;

 private:
  std::string device_;
  bool to_file_ = false;
  std::string file_;
  int copies_ = 1;
};

}  // namespace tavir
