// The printers the print server offers, for a front end that lets the clerk pick one.
#pragma once

#include <string>
#include <vector>

namespace tavir {

// The printers the spooler knows (`lpstat -e`), in its order; empty when there is no print
// server or no printer. The default printer, when there is one, in *default_printer.
std::vector<std::string> ListPrinters(std::string* default_printer = nullptr);

}  // namespace tavir
