// Internal to the report engine (outside/report/).
// Windows metafiles of the report, one file per page, written
// when the page ends.
#pragma once

#include <memory>
#include <string>

#include "outside/base/placed_files.h"
#include "outside/base/status.h"
#include "outside/report/page_sink.h"

namespace tavir::report {

// Metafiles dir/page-000001.wmf, ..., or each at its delivered name where `placed` (optional)
// writes it. Null, with the reason in `status`, when dir cannot be created.
std::unique_ptr<PageSink> MakeWmfWriter(const std::string& dir, Status& status,
                                        std::shared_ptr<PlacedFiles> placed = nullptr);

}  // namespace tavir::report
