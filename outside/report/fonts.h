// Internal to the report engine (outside/report/).
// The report's font: the installed face used for a requested one
// (resolved through fontconfig) and its measures. A face that is not installed (the layout's
// printer font "Draft 12cpi" is not on this system) falls back to the system's monospaced face,
// so that right-aligned number columns line up.
#pragma once

#include <string>
#include <string_view>

namespace tavir::report {

struct PageFont {
  std::string family = "DejaVu Sans Mono";  // an installed family, as ResolveFont gives it
  double size = 8;                          // points
  int weight = 400;                         // 100..900
  bool italic = false;
  int color = 0;  // 0x00BBGGRR, as the application keeps colours
  bool monospace = true;
};

// The installed face to use for the requested one (see above). size <= 0 gives 8 points.
// style: weight 100..900 (0 means normal), 0x1000 adds italics.
PageFont ResolveFont(const std::string& face, int size, int color, int style);

struct FontMetrics {
  double ascent = 0, descent = 0, height = 0;  // thousandths of an inch
  double char_width = 0;                       // advance of "0"
  double digit_width = 0;                      // the widest advance of "0" to "9"
};
FontMetrics MeasureFont(const PageFont& font);
// Advance width of a UTF-8 text in thousandths of an inch.
double TextWidth(const PageFont& font, std::string_view text);

}  // namespace tavir::report
