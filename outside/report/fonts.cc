// Font resolution (fontconfig) and text measuring (cairo) for the report engine.
#include "outside/report/fonts.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <string>

#include "outside/report/cairo_text.h"
#include "outside/report/report.h"

namespace tavir::report {
namespace {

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

std::string FamilyUsedFor(const std::string& face) { return ResolveFont(face, 8, 0, 400).family; }

bool FaceInstalled(const std::string& face) { return FontconfigMatch(face).exact; }

FontMetrics MeasureFont(const PageFont& font) {
  cairo_t* cr = ThreadMeasurer().With(font);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, "0", &te);
  FontMetrics m{fe.ascent, fe.descent, fe.height, te.x_advance, te.x_advance};
  // A proportional face may give its digits different advances: a number's room is measured
  // with the widest.
  for (char d = '1'; d <= '9'; ++d) {
    const char digit[2] = {d, '\0'};
    cairo_text_extents(cr, digit, &te);
    m.digit_width = std::max(m.digit_width, te.x_advance);
  }
  return m;
}

double TextWidth(const PageFont& font, std::string_view text) {
  if (text.empty()) return 0;
  cairo_t* cr = ThreadMeasurer().With(font);
  std::string s(text);
  cairo_text_extents_t te;
  cairo_text_extents(cr, s.c_str(), &te);
  return te.x_advance;
}

}  // namespace tavir::report
