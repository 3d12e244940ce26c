// Internal to the report engine (outside/report/).
// The font file that the PDF writer embeds: the TrueType file
// fontconfig gives for the page font (the file cairo draws with) and the advance of every
// Windows-1252 code, so that a viewer lays the texts out as the report engine measured them.
#pragma once

#include <array>
#include <string>

#include "outside/report/fonts.h"

namespace tavir::report {

// One embedded font: the TrueType file fontconfig gives for the page font (the file cairo would
// draw with) and the advance of every Windows-1252 code in thousandths of the font size.
struct EmbeddedFont {
  std::string key;   // family, weight, slant
  std::string file;  // the font file's bytes
  std::string name;  // PDF font name
  bool monospace = false;
  std::array<int, 256> widths{};
  int ascent = 0, descent = 0, bbox_x = 0;
  int font_id = 0, descriptor_id = 0, file_id = 0;
};

// Loads the font file and metrics for `font` into `out`; false when its file is not a TrueType
// file that can be embedded as it is (a collection or a CFF font).
bool LoadFont(const PageFont& font, EmbeddedFont& out);

}  // namespace tavir::report
