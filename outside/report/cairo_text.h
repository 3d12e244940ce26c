// Internal to the report engine (outside/report/).
// Drawing of the report's texts with cairo, shared by the PDF
// and the PNG writers and the font measurer. It names cairo types.
#pragma once

#include <cairo.h>

#include "outside/report/fonts.h"
#include "outside/report/page_sink.h"

namespace tavir::report {

// Selects the font on cr in thousandths of an inch (the page's user units) and its colour.
void SelectCairoFont(cairo_t* cr, const PageFont& font);
// Draws one text with the font selected; condensed or spread to text.width when it is set.
void ShowCairoText(cairo_t* cr, const PlacedText& text);

}  // namespace tavir::report
