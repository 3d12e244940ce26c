// Internal to the report engine (outside/report/).
// The report as one PDF: each page a short compressed stream of
// positioned strings in one embedded TrueType font, written as soon as the page ends. When the
// page font has no TrueType file to embed, the report goes through cairo instead
// (cairo_pdf_writer.h).
#pragma once

#include <memory>
#include <string>

#include "outside/base/status.h"
#include "outside/report/page_sink.h"

namespace tavir::report {

// One PDF of all pages at path. Null, with the reason in `status`, when the file cannot be
// created.
std::unique_ptr<PageSink> MakePdfWriter(const std::string& path, Status& status);

}  // namespace tavir::report
