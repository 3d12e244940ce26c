#include "outside/desk/printer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "outside/base/files.h"
#include "outside/base/process.h"
#include "outside/desk/spooler_messages.h"

namespace tavir {

namespace {

// The spooler's answer is "request id is NAME-12 (1 file(s))"; the job id is the word after "is".
std::string JobId(const std::string& answer) {
  const std::string marker = "request id is ";
  std::size_t at = answer.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  std::size_t end = answer.find_first_of(" \r\n", at);
  return answer.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The printer of a job id "NAME-12": the id without its last "-" and number.
std::string PrinterOfJob(const std::string& job) {
  std::size_t dash = job.rfind('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == job.size()) return "";
  if (job.find_first_not_of("0123456789", dash + 1) != std::string::npos) return "";
  return job.substr(0, dash);
}

// The spooler's own words, on one line, for the message of a refused job.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// lp says the same of an unknown printer and of a print server that is not running; lpstat tells
// them apart (its exit status is 0 either way, its words are not).
bool ServerDown() {
  ProcessResult r = RunProgram({"lpstat", "-r"}, "", true);
  return r.started && r.output.find("not running") != std::string::npos;
}

// The spooler's refusal in the clerk's words, its own words after them.
std::string Refusal(const std::string& said, const std::string& device) {
  if (ServerDown()) {
    return "el servidor de impresión no responde: revise que CUPS esté en marcha" +
           (said.empty() ? std::string() : " (" + said + ")");
  }
  return said.empty() ? "" : SpoolerSaid(said, device);
}

}  // namespace

Status Printer::Print(const std::string& pdf_path, PrintReceipt* receipt) const {
  PrintReceipt done;
  done.copies = copies_;
  if (to_file_) {
    if (file_.empty()) return Status::Failure("no se indicó el archivo de impresión");
    if (!CopyFile(pdf_path, file_)) {
      return Status::Failure("no se pudo escribir el archivo de impresión " + file_ +
                             " (¿existe su carpeta y se puede escribir en ella?)");
    }
    done.file = file_;
    if (receipt) *receipt = done;
    return Status::Ok();
  }
  // The device name is one argument of its own: whatever it holds, it names a printer.
  std::vector<std::string> args = {"lp"};
  if (!device_.empty()) args.insert(args.end(), {"-d", device_});
  args.insert(args.end(), {"-n", std::to_string(copies_)});
  if (!media_.empty()) args.insert(args.end(), {"-o", "media=" + media_});
  args.insert(args.end(), {"--", pdf_path});
  ProcessResult r = RunProgram(args, "", true);
  if (!r.started) {
    if (r.error_number == ENOENT) {
      return Status::Failure(
          "no se encontró el comando lp (el sistema de impresión no está instalado); "
          "el reporte no se imprimió");
    }
    return Status::Failure(std::string("no se pudo ejecutar el comando lp: ") +
                           std::strerror(r.error_number));
  }
  const std::string said = OneLine(r.output);
  if (r.exit_status != 0) {
    const std::string why = Refusal(said, device_);
    return Status::Failure("el comando lp rechazó la impresión (estado " +
                           std::to_string(r.exit_status) + ")" + (why.empty() ? "" : ": " + why));
  }
  done.printer = device_;
  done.job = JobId(r.output);
  if (device_.empty()) done.default_printer = PrinterOfJob(done.job);
  if (receipt) *receipt = done;
  return Status::Ok();
}

}  // namespace tavir
