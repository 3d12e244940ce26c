// One page of a finished report PDF drawn as a PNG image when it is asked for, so that a preview
// of a report of thousands of pages draws only the pages someone looks at.
#pragma once

#include <string>

namespace tavir::report {

// Draws page `page` (from 1) of the PDF at `dpi` into the PNG file `png_path`. False, with a
// reason in `error`, when the page does not exist or cannot be drawn.
bool DrawPdfPage(const std::string& pdf_path, int page, int dpi, const std::string& png_path,
                 std::string& error);

}  // namespace tavir::report
