// The papers a report can be laid out for, named as the office names them: "carta" (Letter,
// 8.5 x 11 inches), "oficio" (8.5 x 13 inches, the Latin American folio), "a4" (210 x 297 mm)
// and the layout's own 14 x 11 inches ("propio", the default). A paper is given as the report
// lies on it: landscape, its long side across (the report's columns need the width); turning
// the report (landscape, DVX:LANDSCAPE) then lays it on the paper's short side, as it does on the
// layout's own paper. Sizes are thousandths of an inch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavir::report {

struct Paper {
  const char* name;           // the option's value: "carta", "oficio", "a4", "propio"
  const char* label;          // for people: "carta (8,5 x 11 pulgadas)"
  int width = 0, height = 0;  // as the report lies on it: width across, height down
  int printer_code = 0;       // the printer's paper code (DMPAPER_*; 256 a size of its own)
  const char* media;          // the print spooler's media name, "" for a size of its own
};

// Every paper, the layout's own first.
const std::vector<Paper>& Papers();

// The paper named `name` (case ignored; "A4", "Carta", "14x11" for the layout's own); the
// layout's own for an empty name; nullptr for a name that is none of them.
const Paper* FindPaper(std::string_view name);

// The paper of a print server's media name, as its PPD ("Letter", "A4", "FanFoldGermanLegal")
// or IPP ("na_letter_8.5x11in", "iso_a4_210x297mm", "na_foolscap_8.5x13in") names it, case and a
// ".Fullbleed" ending aside; nullptr for a media that is none of the papers.
const Paper* PaperOfMedia(std::string_view media);

// The names a clerk may give, for messages: "carta, oficio, a4 o propio".
std::string PaperNames();

}  // namespace tavir::report
