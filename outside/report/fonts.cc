// Font resolution (fontconfig) and text measuring and drawing (cairo) for the page writers.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cmath>
#include <string>

#include "outside/report/cairo_text.h"
#include "outside/report/page_sink.h"

namespace tavir::report {
namespace {

constexpr double kUnitsPerPoint = 1000.0 / 72.0;  // thousandths of an inch per point
constexpr const char* kLastResortFamily = "DejaVu Sans Mono";

struct Match {
  std::string family;
  bool monospace = false;
  bool exact = false;
};

// The family fontconfig picks for `pattern_text`, whether it is monospaced, and whether it is
// one of the requested family's names (fontconfig always answers something, so a face that is
// not installed is recognised by the answer's family being another one).
Match FontconfigMatch(const std::string& family) {
  Match m;
  if (!FcInit()) return m;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  if (found != nullptr) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (i == 0) m.family = reinterpret_cast<const char*>(name);
      if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) {
        m.exact = true;
        m.family = reinterpret_cast<const char*>(name);
      }
    }
    int spacing = 0;
    if (FcPatternGetInteger(found, FC_SPACING, 0, &spacing) == FcResultMatch) {
      m.monospace = spacing == FC_MONO || spacing == FC_CHARCELL;
    }
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pattern);
  return m;
}

cairo_font_slant_t Slant(const PageFont& f) {
  return f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL;
}
cairo_font_weight_t Weight(const PageFont& f) {
  return f.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL;
}

// A scratch context for measuring; measuring happens for every text of every page, so the
// context and its selected font are kept between calls.
struct Measurer {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  std::string key;
  ~Measurer() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  cairo_t* With(const PageFont& f) {
    std::string k = f.family + '\n' + std::to_string(f.size) + '\n' + std::to_string(f.weight) +
                    (f.italic ? "i" : "");
    if (k != key) {
      SelectCairoFont(cr, f);
      key = k;
    }
    return cr;
  }
};

Measurer& ThreadMeasurer() {
  thread_local Measurer m;
  return m;
}

}  // namespace

PageFont ResolveFont(const std::string& face, int size, int color, int style) {
  PageFont f;
  f.size = size > 0 ? size : 8;
  f.color = color;
  int weight = style & 0xFFF;
  f.weight = weight > 0 ? weight : 400;
  f.italic = (style & 0x1000) != 0;
  Match m = FontconfigMatch(face);
  if (!m.exact) m = FontconfigMatch("monospace");
  if (m.family.empty()) {
    m.family = kLastResortFamily;
    m.monospace = true;
  }
  f.family = m.family;
  f.monospace = m.monospace;
  return f;
}

FontMetrics MeasureFont(const PageFont& font) {
  cairo_t* cr = ThreadMeasurer().With(font);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, "0", &te);
  return FontMetrics{fe.ascent, fe.descent, fe.height, te.x_advance};
}

double TextWidth(const PageFont& font, std::string_view text) {
  if (text.empty()) return 0;
  cairo_t* cr = ThreadMeasurer().With(font);
  std::string s(text);
  cairo_text_extents_t te;
  cairo_text_extents(cr, s.c_str(), &te);
  return te.x_advance;
}

void SelectCairoFont(cairo_t* cr, const PageFont& font) {
  cairo_select_font_face(cr, font.family.c_str(), Slant(font), Weight(font));
  cairo_set_font_size(cr, font.size * kUnitsPerPoint);
  int c = font.color & 0xFFFFFF;
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       ((c >> 16) & 0xFF) / 255.0);
}

void ShowCairoText(cairo_t* cr, const PlacedText& t) {
  if (t.text.empty()) return;
  cairo_text_extents_t te;
  cairo_text_extents(cr, t.text.c_str(), &te);
  double natural = te.x_advance;
  if (natural <= 0) return;
  double width = t.width > 0 ? t.width : natural;
  double left = t.right_aligned ? t.x - width : t.x;
  cairo_save(cr);
  cairo_translate(cr, left, t.baseline);
  if (std::fabs(width - natural) > 0.5) cairo_scale(cr, width / natural, 1);
  cairo_move_to(cr, 0, 0);
  cairo_show_text(cr, t.text.c_str());
  cairo_restore(cr);
}

}  // namespace tavir::report
