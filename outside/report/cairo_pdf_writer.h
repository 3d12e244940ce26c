// Internal to the report engine (outside/report/).
// The report as one PDF drawn through a cairo PDF surface: the
// writer for a page font that has no TrueType file to embed (see pdf_writer.h).
#pragma once

#include <memory>
#include <string>

#include "outside/base/status.h"
#include "outside/report/page_sink.h"

namespace tavir::report {

// One PDF of all pages at path. Null, with the reason in `status`, when the file cannot be
// created.
std::unique_ptr<PageSink> MakeCairoPdfWriter(const std::string& path, Status& status);

}  // namespace tavir::report
