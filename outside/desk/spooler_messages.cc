/*
 * Puts the spooler's English complaints into Spanish advice and finds out before a run whether its
 * printer exists. SpoolerSaid works only on text already received, searching it for known phrases.
 * CheckPrinter asks the system itself, going from missing commands to the printer list and, only
 * when that gives no match, to the server's state. Both word an unknown printer or a missing
 * default through the same helpers.
 */
#include "outside/desk/spooler_messages.h"

#include <cerrno>
#include <vector>

#include "outside/base/process.h"
#include "outside/desk/printer_list.h"

namespace tavir {
namespace {

bool Says(const std::string& said, const char* words) {
  return said.find(words) != std::string::npos;
}

std::string Named(const std::string& printer) {
  return printer.empty() ? "la impresora predeterminada" : "la impresora " + printer;
}

std::string NoSuchPrinter(const std::string& printer) {
  return "no hay una impresora " + printer +
         " en el servidor de impresión: revise el nombre (lpstat -e lista las impresoras)";
}

constexpr const char* kNoDefault =
    "no hay impresora predeterminada: nombre una con --destino impresora=NOMBRE (lpstat -e lista "
    "las impresoras) o pida que se fije una (lpoptions -d NOMBRE)";

// The names, as a list to read: "a, b y c".
std::string ListOf(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 adds ", " and i = 2, the last, adds " y "; a single name gets no
    // separator.
    if (i > 0) list += i + 1 == names.size() ? " y " : ", ";
    list += names[i];
  }
  return list;
}

bool ServerRunning() {
  // Only an lpstat that started and printed "not running" counts as a stopped server; if it could
  // not start, the answer is true.
  ProcessResult r = RunProgram({"lpstat", "-r"}, "", true);
  return !(r.started && Says(r.output, "not running"));
}

}  // namespace

std::string SpoolerSaid(const std::string& said, const std::string& printer) {
  std::string meaning;
  // The first phrase found decides the meaning, so a text holding two of them gets the earlier
  // branch's advice.
  if (Says(said, "No default destination")) {
    meaning = kNoDefault;
  } else if (Says(said, "printer or class does not exist")) {
    meaning = NoSuchPrinter(printer);
  } else if (Says(said, "not accepting jobs")) {
    meaning = Named(printer) + " no acepta trabajos: pida que la habiliten (cupsaccept " +
              (printer.empty() ? "NOMBRE" : printer) + ")";
  } else if (Says(said, "Connection refused") || Says(said, "Bad file descriptor") ||
             Says(said, "Unable to connect")) {
    meaning = "el servidor de impresión no responde: revise que CUPS esté en marcha";
  }
  if (meaning.empty()) return said;
  return meaning + " (" + said + ")";
}

Status CheckPrinter(const std::string& printer) {
  if (!OnPath("lpstat") || !OnPath("lp")) {
    return Status::Failure(
        "no se encontró el comando lp (el sistema de impresión no está instalado): no se puede "
        "imprimir en " +
        Named(printer));
  }
  std::string default_printer;
  const std::vector<std::string> printers = ListPrinters(&default_printer);
  if (printer.empty()) {
    if (!default_printer.empty()) return Status::Ok();
  } else {
    for (const std::string& p : printers) {
      // The name must match exactly, upper and lower case included.
      if (p == printer) return Status::Ok();
    }
  }
  // An empty printer list can mean no server or no printers, so the server is asked before the
  // name is blamed.
  if (!ServerRunning()) {
    return Status::Failure("el servidor de impresión no responde: no se puede imprimir en " +
                           Named(printer) + "; revise que CUPS esté en marcha");
  }
  std::string why = printer.empty() ? std::string(kNoDefault) : NoSuchPrinter(printer);
  why += printers.empty() ? "; el servidor no tiene ninguna impresora"
                          : "; las impresoras son " + ListOf(printers);
  return Status::Failure(why);
}

}  // namespace tavir
