// The printers the print server offers, for a front end that lets the clerk pick one.
#pragma once

#include <string>
#include <vector>

namespace tavir {

// The printers the spooler knows (`lpstat -e`), in its order; empty when there is no print
// server or no printer. The default printer, when there is one, in *default_printer.
std::vector<std::string> ListPrinters(std::string* default_printer = nullptr);

// The paper the print server gives the printer's jobs when they name none (`lpoptions`): the
// printer's own default set with `lpoptions -o media=...`, else its driver's default media
// (`lpoptions -l`, the size marked with "*"), as the server names it ("Letter",
// "iso_a4_210x297mm"); empty printer: the default printer's. Empty when the server says none.
std::string DefaultMedia(const std::string& printer);

}  // namespace tavir
