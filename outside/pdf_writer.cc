// The report as one PDF: a cairo PDF surface, one PDF page per report page. cairo writes each
// page's content out when the page is shown, so a long report does not grow in memory.
//
// A page of a long report holds a few hundred texts. Drawn one by one, each text is a separate
// drawing operation that cairo records, analyses and replays when the page is shown, which costs
// far more than the glyphs themselves. So the texts drawn at their own width are turned into
// glyphs as they come and the whole page's glyphs go to cairo as one operation at the page's
// end; only a text condensed or spread to a width is drawn on its own (it needs its own scale).
// The glyphs and their places are those cairo_show_text would draw.
#include <cairo-pdf.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "outside/cairo_text.h"
#include "outside/page_sink.h"

namespace tavir::report {
namespace {

constexpr double kPointsPerUnit = 72.0 / 1000.0;

class PdfWriter : public PageSink {
 public:
  PdfWriter(cairo_surface_t* surface, std::string path)
      : surface_(surface), cr_(cairo_create(surface)), files_{std::move(path)} {}
  ~PdfWriter() override {
    if (ascii_font_ != nullptr) cairo_scaled_font_destroy(ascii_font_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  bool BeginPage(const PageGeometry& g, const PageFont& font, std::string& error) override {
    if (finished_) {
      error = "the PDF is already complete";
      return false;
    }
    // The size of a PDF page is set before anything is drawn on it; the orientation can thus
    // change between runs of the same writer type without a new surface.
    cairo_pdf_surface_set_size(surface_, g.width * kPointsPerUnit, g.height * kPointsPerUnit);
    cairo_identity_matrix(cr_);
    cairo_scale(cr_, kPointsPerUnit * g.scale, kPointsPerUnit * g.scale);
    SelectCairoFont(cr_, font);
    glyphs_.clear();
    // The glyph table holds for one scaled font; a page with another font or size starts anew.
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr_);
    if (scaled != ascii_font_) {
      if (ascii_font_ != nullptr) cairo_scaled_font_destroy(ascii_font_);
      ascii_font_ = cairo_scaled_font_reference(scaled);
      ascii_ = {};
    }
    return true;
  }
  void Text(const PlacedText& t) override {
    if (t.text.empty()) return;
    if (AddAscii(t)) return;
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, t.text.data(), static_cast<int>(t.text.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) != CAIRO_STATUS_SUCCESS) {
      ShowCairoText(cr_, t);
      return;
    }
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(font, glyphs, count, &te);
    const double natural = te.x_advance;
    const double width = t.width > 0 ? t.width : natural;
    if (natural <= 0 || std::fabs(width - natural) > 0.5) {
      cairo_glyph_free(glyphs);
      if (natural > 0) ShowCairoText(cr_, t);
      return;
    }
    const double left = t.right_aligned ? t.x - width : t.x;
    for (int i = 0; i < count; ++i) {
      glyphs_.push_back(
          cairo_glyph_t{glyphs[i].index, glyphs[i].x + left, glyphs[i].y + t.baseline});
    }
    cairo_glyph_free(glyphs);
  }
  bool EndPage(std::string& error) override {
    if (!glyphs_.empty()) {
      cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
      glyphs_.clear();
    }
    cairo_show_page(cr_);
    return Check(error);
  }
  bool Finish(std::string& error) override {
    if (finished_) return true;
    finished_ = true;
    cairo_surface_finish(surface_);
    return Check(error);
  }
  const std::vector<std::string>& Files() const override { return files_; }

 private:
  struct AsciiGlyph {
    unsigned long index = 0;
    double y = 0, advance = 0;
    bool known = false;
  };
  // A text of printable ASCII drawn at its own width, placed from a table of each character's
  // glyph and advance: the same glyphs and places as cairo's own conversion, which adds the
  // advances one after the other from the text's start. False for any other text.
  bool AddAscii(const PlacedText& t) {
    for (unsigned char c : t.text) {
      if (c < 0x20 || c >= 0x7F) return false;
    }
    double natural = 0;
    for (unsigned char c : t.text) {
      AsciiGlyph& g = ascii_[c];
      if (!g.known && !LearnAscii(c, g)) return false;
      natural += g.advance;
    }
    const double width = t.width > 0 ? t.width : natural;
    if (natural <= 0 || std::fabs(width - natural) > 0.5) return false;
    const double left = t.right_aligned ? t.x - width : t.x;
    double x = 0;
    for (unsigned char c : t.text) {
      const AsciiGlyph& g = ascii_[c];
      glyphs_.push_back(cairo_glyph_t{g.index, x + left, g.y + t.baseline});
      x += g.advance;
    }
    return true;
  }
  bool LearnAscii(unsigned char c, AsciiGlyph& g) {
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const char text[2] = {static_cast<char>(c), '\0'};
    if (cairo_scaled_font_text_to_glyphs(ascii_font_, 0, 0, text, 1, &glyphs, &count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
      return false;
    }
    bool ok = count == 1 && glyphs[0].x == 0;
    if (ok) {
      cairo_text_extents_t te;
      cairo_scaled_font_glyph_extents(ascii_font_, glyphs, 1, &te);
      g.index = glyphs[0].index;
      g.y = glyphs[0].y;
      g.advance = te.x_advance;
      g.known = true;
    }
    cairo_glyph_free(glyphs);
    return ok;
  }

  bool Check(std::string& error) {
    cairo_status_t st = cairo_surface_status(surface_);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_status(cr_);
    if (st == CAIRO_STATUS_SUCCESS) return true;
    error = "cannot write the PDF " + files_[0] + ": " + cairo_status_to_string(st);
    return false;
  }

  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::vector<std::string> files_;
  std::vector<cairo_glyph_t> glyphs_;          // the page's texts drawn at their own width
  cairo_scaled_font_t* ascii_font_ = nullptr;  // the font ascii_ was learnt from (referenced)
  std::array<AsciiGlyph, 128> ascii_{};
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<PageSink> MakePdfWriter(const std::string& path, std::string& error) {
  cairo_surface_t* s =
      cairo_pdf_surface_create(path.c_str(), 14000 * kPointsPerUnit, 11000 * kPointsPerUnit);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    error =
        "cannot create the PDF " + path + ": " + cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::make_unique<PdfWriter>(s, path);
}

}  // namespace tavir::report
