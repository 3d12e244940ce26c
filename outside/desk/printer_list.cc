/*
 * Runs lpstat for the printer names and, when the caller passes a pointer, again for the default,
 * parsing both answers as text; a command that does not start or exits nonzero gives an empty
 * result, not an error.
 */
#include "outside/desk/printer_list.h"

#include <sstream>

#include "outside/base/process.h"

namespace tavir {

std::vector<std::string> ListPrinters(std::string* default_printer) {
  std::vector<std::string> printers;
  ProcessResult r = RunProgram({"lpstat", "-e"}, "", true);
  if (r.started && r.exit_status == 0) {
    std::istringstream lines(r.output);
    std::string line;
    // One name a line; a complaint of lpstat has blanks in it.
    while (std::getline(lines, line)) {
      if (!line.empty() && line.find_first_of(" \t") == std::string::npos) {
        printers.push_back(line);
      }
    }
  }
  if (default_printer != nullptr) {
    default_printer->clear();
    const std::string said = "system default destination: ";
    ProcessResult d = RunProgram({"lpstat", "-d"}, "", true);
    // rfind from position 0 matches only a prefix. "system default destination: Oficina\n" leaves
    // "Oficina"; with no blank or line break after the name, end is npos and substr takes the
    // rest.
    if (d.started && d.exit_status == 0 && d.output.rfind(said, 0) == 0) {
      std::string name = d.output.substr(said.size());
      const std::size_t end = name.find_first_of(" \n");
      *default_printer = name.substr(0, end);
    }
  }
  return printers;
}

}  // namespace tavir
