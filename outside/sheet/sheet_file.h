// Writing an export in one piece: the file is written under a temporary name beside its target
// (created readable by its owner only, as a file of payroll data) and renamed over the target
// once it is whole, so a failed or interrupted export never leaves half a file behind.
#pragma once

#include <functional>
#include <string>

#include "outside/base/status.h"

namespace tavir::sheet {

// Creates the temporary file beside `path`, calls `write` with its name (which writes the file
// whole, or fails with a reason), then renames it to `path`. On any failure the temporary file is
// removed and the failure names `path` and why; an existing `path` is then left as it was.
Status ReplaceFile(const std::string& path,
                   const std::function<Status(const std::string& temporary)>& write);

}  // namespace tavir::sheet
