#include "outside/report/cairo_text.h"

#include <cmath>

namespace tavir::report {
namespace {

constexpr double kUnitsPerPoint = 1000.0 / 72.0;  // thousandths of an inch per point

cairo_font_slant_t Slant(const PageFont& f) {
  return f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL;
}
cairo_font_weight_t Weight(const PageFont& f) {
  return f.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL;
}

}  // namespace

void SelectCairoFont(cairo_t* cr, const PageFont& font) {
  // Advances as the font defines them, not rounded to the pixels of a small preview image: a
  // text then takes the width the report engine measured on every surface, so fields that
  // stand a blank apart in the PDF do so in the preview too.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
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
