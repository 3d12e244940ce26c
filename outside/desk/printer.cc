#include "outside/desk/printer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "outside/base/files.h"
#include "outside/base/process.h"

namespace tavir {

bool Printer::Print(const std::string& pdf_path, std::string& error) const {
  error.clear();
  if (to_file_) {
    if (file_.empty()) {
      error = "no se indico el archivo de impresion";
      return false;
    }
    if (!CopyFile(pdf_path, file_)) {
      error = "no se pudo escribir el archivo de impresion " + file_;
      return false;
    }
    return true;
  }
  // The device name is one argument of its own: whatever it holds, it names a printer.
  std::vector<std::string> args = {"lp"};
  if (!device_.empty()) args.insert(args.end(), {"-d", device_});
  args.insert(args.end(), {"-n", std::to_string(copies_), "--", pdf_path});
  ProcessResult r = RunProgram(args);
  if (!r.started) {
    if (r.error_number == ENOENT) {
      error =
          "no se encontro el comando lp (el sistema de impresion no esta instalado); "
          "el reporte no se imprimio";
    } else {
      error = std::string("no se pudo ejecutar el comando lp: ") + std::strerror(r.error_number);
    }
    return false;
  }
  if (r.exit_status != 0) {
    error = "el comando lp rechazo la impresion (estado " + std::to_string(r.exit_status) + ")";
    return false;
  }
  return true;
}

}  // namespace tavir
