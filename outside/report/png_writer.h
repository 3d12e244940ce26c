// Internal to the report engine (outside/report/).
// Preview images: each of the first pages of the report drawn and
// written as a PNG file when the page ends.
#pragma once

#include <memory>
#include <string>

#include "outside/base/status.h"
#include "outside/report/page_sink.h"

namespace tavir::report {

// dir/page-000001.png, ... at `dpi` for the first `max_pages` pages (later pages are skipped).
// Null, with the reason in `status`, when dir cannot be created.
std::unique_ptr<PageSink> MakePngWriter(const std::string& dir, int dpi, int max_pages,
                                        Status& status);

}  // namespace tavir::report
