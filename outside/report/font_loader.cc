/*
 * Turns a page font into what the PDF writer embeds: fontconfig resolves the file, its bytes are
 * read whole and checked, and a throwaway cairo context measures the advances. Cp1252Char and
 * Utf8Of together carry each code to the UTF-8 string cairo takes. Both lookups start from the
 * same family, weight and slant, so that file and widths describe one face. A false result may
 * leave the output partly filled.
 */
#include "outside/report/font_loader.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "outside/report/code_page.h"

namespace tavir::report {
namespace {

// Three bytes suffice because Cp1252Char yields nothing above 0xFFFF: 0x20AC becomes E2 82 AC.
std::string Utf8Of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

bool LoadFont(const PageFont& font, EmbeddedFont& out) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
  // The cairo selection and the name below use the same 600 threshold; if they differed, the
  // widths would belong to another weight than the file.
  FcPatternAddInteger(pattern, FC_WEIGHT, font.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (found == nullptr) return false;
  FcChar8* file = nullptr;
  int index = 0;
  std::string path;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    // Copied, since the string belongs to the pattern destroyed below.
    path = reinterpret_cast<const char*>(file);
  }
  FcPatternGetInteger(found, FC_INDEX, 0, &index);
  FcPatternDestroy(found);
  if (path.empty() || index != 0) return false;
  std::ifstream in(path, std::ios::binary);
  out.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // TrueType outlines only ("\0\1\0\0" or "true"); a collection or CFF font goes through cairo.
  if (out.file.size() < 12 || !(out.file.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 ||
                                out.file.compare(0, 4, "true") == 0)) {
    return false;
  }
  // Advances as cairo measures them without hinting, at 1000 units per em.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_select_font_face(cr, font.family.c_str(),
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // The context has no scaling, so an advance of 602.05 is stored as 602.
  cairo_set_font_size(cr, 1000);
  for (int code = 32; code < 256; ++code) {
    const char32_t cp = Cp1252Char(static_cast<unsigned char>(code));
    // Skipped codes keep their zero width.
    if (cp == 0 || code == 0x7F) continue;
    cairo_text_extents_t te;
    cairo_text_extents(cr, Utf8Of(cp).c_str(), &te);
    out.widths[code] = static_cast<int>(std::lround(te.x_advance));
  }
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  out.ascent = static_cast<int>(std::lround(fe.ascent));
  out.descent = static_cast<int>(std::lround(fe.descent));
  out.bbox_x = static_cast<int>(std::lround(fe.max_x_advance));
  // A cairo context keeps its first error, so one check before it is destroyed covers all the
  // measuring.
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  out.monospace = font.monospace;
  // The name goes into the PDF unescaped, hence letters and digits only: bold italic "DejaVu Sans"
  // gives DejaVuSans-BoldItalic. It is appended to, so it must arrive empty.
  for (char c : font.family) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.name += c;
  }
  if (out.name.empty()) out.name = "Font";
  if (font.weight >= 600) out.name += "-Bold";
  if (font.italic) out.name += font.weight >= 600 ? "Italic" : "-Italic";
  return ok;
}

}  // namespace tavir::report
