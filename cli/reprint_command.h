// `tavir reprint RUN`: prints a completed run's report again from the journal, on the device
// given now, without touching NVN.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/subcommands.h"
#include "state/context.h"

namespace tavir {

struct ReprintRequest {
  std::string db;
  std::int64_t run = 0;
  RunOptions options;  // device, copies, print answer, preview folder
  // A disk file named in the device is written without the print question (--no-imprimir: not).
  bool write_disk_file = true;
};

// Exit status: 0 printed (or previewed), 2 no device chosen or the run has no report (not
// completed), 3 the pages could not be written, 1 no such run or no database.
int ReprintCommand(const ReprintRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddReprintCommand(CLI::App& command);

}  // namespace tavir
