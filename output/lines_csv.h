// The detail-line export: every printed detail line of the report as one CSV row (UTF-8, RFC
// 4180, one header row), so the figures can be checked without reading the PDF.
#pragma once

#include <fstream>
#include <string>

#include "outside/base/status.h"
#include "state/run_state.h"

namespace tavir {

class LinesCsv {
 public:
  // Creates (or replaces) the file and writes the header row; a failure with the reason.
  Status Open(const std::string& path);
  // Writes the line the report prints for the RTR buffer now.
  void Write(const std::string& empleado, const RunState& rs);
  // Flushes and closes; a failure when a write failed (the file is not whole).
  Status Close();

 private:
  std::ofstream out_;
  std::string path_;
  std::string line_;
};

}  // namespace tavir
