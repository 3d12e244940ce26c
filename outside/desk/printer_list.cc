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

std::string DefaultMedia(const std::string& printer) {
  std::vector<std::string> args = {"lpoptions"};
  if (!printer.empty()) args.insert(args.end(), {"-p", printer});
  // The options the printer's jobs get: "copies=1 ... media=A4 ...".
  ProcessResult set = RunProgram(args, "", true);
  if (set.started && set.exit_status == 0) {
    std::istringstream words(set.output);
    std::string word;
    while (words >> word) {
      for (const char* key : {"media=", "PageSize="}) {
        if (word.rfind(key, 0) == 0 && word.size() > std::string(key).size()) {
          return word.substr(std::string(key).size());
        }
      }
    }
  }
  // The driver's choices, its default marked: "PageSize/Media Size: *Letter A4 ...".
  args.push_back("-l");
  ProcessResult listed = RunProgram(args, "", true);
  if (!listed.started || listed.exit_status != 0) return "";
  std::istringstream lines(listed.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("PageSize/", 0) != 0 && line.rfind("media/", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    std::istringstream choices(colon == std::string::npos ? "" : line.substr(colon + 1));
    std::string choice;
    while (choices >> choice) {
      if (choice.size() > 1 && choice[0] == '*') return choice.substr(1);
    }
  }
  return "";
}

}  // namespace tavir
