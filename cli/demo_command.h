// `tavir demo`: makes a sample payroll database (SQLite) with realistic data in a folder, runs one
// retroactive run on it, leaves the report PDF and the detail lines there and says where they are.
#pragma once

#include <ostream>
#include <string>

#include "cli/subcommands.h"

namespace tavir {

struct DemoRequest {
  std::string dir = "./tavir-demo";
  int employees = 60;
  bool quiet = false;
  std::string style = "reporte";  // the number style of the closing summary
};

int DemoCommand(const DemoRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddDemoCommand(CLI::App& command);

}  // namespace tavir
