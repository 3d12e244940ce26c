// Internal to the report engine (outside/report/).
// Windows metafiles of the report, one file per page, written
// when the page ends.
#pragma once

#include <memory>
#include <string>

#include "outside/base/status.h"
#include "outside/report/page_sink.h"

namespace tavir::report {

// Metafiles dir/page-000001.wmf, ... Null, with the reason in `status`, when dir cannot be
// created.
std::unique_ptr<PageSink> MakeWmfWriter(const std::string& dir, Status& status);

}  // namespace tavir::report
