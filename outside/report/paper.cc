/*
 * Looks papers up in one static table, by office name or by print media name; the media lookup
 * maps its lowercased key through aliases to an office name and ends in the name lookup, so both
 * return pointers into that table, which callers must not free.
 */
#include "outside/report/paper.h"

#include <cctype>

namespace tavir::report {

const std::vector<Paper>& Papers() {
  // Letter 8.5 x 11 in (DMPAPER_LETTER 1), folio 8.5 x 13 in (DMPAPER_FOLIO 14), A4 210 x 297 mm
  // (DMPAPER_A4 9: 8.268 x 11.693 in).
  static const std::vector<Paper> papers = {
      {"propio", "Propio del reporte (14 x 11 pulg.)", 14000, 11000, 256, ""},
      {"carta", "Carta (8,5 x 11 pulg.)", 11000, 8500, 1, "Letter"},
      {"oficio", "Oficio (8,5 x 13 pulg.)", 13000, 8500, 14, "FanFoldGermanLegal"},
      {"a4", "A4 (210 x 297 mm)", 11693, 8268, 9, "A4"},
  };
  return papers;
}

const Paper* FindPaper(std::string_view name) {
  std::string key;
  for (char c : name) {
    // Spaces are dropped wherever they stand, so "14 x 11" becomes "14x11"; the inner cast keeps
    // bytes above 127 from reaching tolower as negative values, which is undefined.
    if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (key.empty() || key == "14x11") key = "propio";
  for (const Paper& p : Papers()) {
    if (key == p.name) return &p;
  }
  return nullptr;
}

const Paper* PaperOfMedia(std::string_view media) {
  std::string key;
  for (char c : media) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Cuts from the ending onwards, after lowercasing: "A4.Fullbleed" leaves "a4".
  if (const std::size_t dot = key.find(".fullbleed"); dot != std::string::npos) key.resize(dot);
  struct Alias {
    const char* media;
    const char* paper;
  };
  static constexpr Alias kAliases[] = {
      {"letter", "carta"},
      {"na_letter_8.5x11in", "carta"},
      {"fanfoldgermanlegal", "oficio"},
      {"na_foolscap_8.5x13in", "oficio"},
      {"a4", "a4"},
      {"iso_a4_210x297mm", "a4"},
  };
  for (const Alias& a : kAliases) {
    if (key == a.media) return FindPaper(a.paper);
  }
  return nullptr;
}

std::string PaperNames() { return "carta, oficio, a4 o propio"; }

}  // namespace tavir::report
