// The report as one PDF through a cairo PDF surface, which writes each page's content out when
// the page is shown.
//
// A page of a long report holds a few hundred texts. Drawn one by one, each text is a separate
// drawing operation that cairo records, analyses and replays when the page is shown, which costs
// far more than the glyphs themselves. So the texts drawn at their own width are turned into
// glyphs as they come and the whole page's glyphs go to cairo at the page's end, one operation
// for the texts at their own width and one for each scale that condenses or spreads a text to
// its width. The glyphs and their places are those cairo_show_text would draw.
#include "outside/report/cairo_pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "outside/report/cairo_text.h"

namespace tavir::report {
namespace {

constexpr double kPointsPerUnit = 72.0 / 1000.0;

class CairoPdfWriter : public PageSink {
 public:
  CairoPdfWriter(cairo_surface_t* surface, std::string path)
      : surface_(surface), cr_(cairo_create(surface)), files_{std::move(path)} {}
  ~CairoPdfWriter() override {
    if (ascii_font_ != nullptr) cairo_scaled_font_destroy(ascii_font_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoPdfWriter(const CairoPdfWriter&) = delete;
  CairoPdfWriter& operator=(const CairoPdfWriter&) = delete;

  Status BeginPage(const PageGeometry& g, const PageFont& font) override {
    if (finished_) return Status::Failure("the PDF is already complete");
    // The size of a PDF page is set before anything is drawn on it; the orientation can thus
    // change between runs of the same writer type without a new surface.
    cairo_pdf_surface_set_size(surface_, g.width * kPointsPerUnit, g.height * kPointsPerUnit);
    cairo_identity_matrix(cr_);
    cairo_scale(cr_, kPointsPerUnit * g.scale, kPointsPerUnit * g.scale);
    SelectCairoFont(cr_, font);
    runs_.clear();
    // The glyph table holds for one scaled font; a page with another font or size starts anew.
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr_);
    if (scaled != ascii_font_) {
      if (ascii_font_ != nullptr) cairo_scaled_font_destroy(ascii_font_);
      ascii_font_ = cairo_scaled_font_reference(scaled);
      ascii_ = {};
    }
    return Status::Ok();
  }
  void Text(const PlacedText& t) override {
    if (t.text.empty()) return;
    scratch_.clear();
    double natural = 0;
    if (!AsciiGlyphs(t.text, natural) && !CairoGlyphs(t.text, natural)) {
      ShowCairoText(cr_, t);
      return;
    }
    if (natural <= 0) return;
    const double width = t.width > 0 ? t.width : natural;
    const double left = t.right_aligned ? t.x - width : t.x;
    // A text condensed or spread to its width is drawn under a horizontal scale, as
    // ShowCairoText does; texts of one scale share a run.
    const double scale = std::fabs(width - natural) > 0.5 ? width / natural : 1.0;
    std::vector<cairo_glyph_t>& run = RunFor(scale);
    const double origin = scale == 1.0 ? left : left / scale;
    for (const cairo_glyph_t& g : scratch_) {
      run.push_back(cairo_glyph_t{g.index, origin + g.x, g.y + t.baseline});
    }
  }
  Status EndPage() override {
    for (auto& [scale, glyphs] : runs_) {
      if (glyphs.empty()) continue;
      if (scale == 1.0) {
        cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
      } else {
        cairo_save(cr_);
        cairo_scale(cr_, scale, 1);
        cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_restore(cr_);
      }
    }
    runs_.clear();
    cairo_show_page(cr_);
    return Check();
  }
  Status Finish() override {
    if (finished_) return Status::Ok();
    finished_ = true;
    cairo_surface_finish(surface_);
    return Check();
  }
  const std::vector<std::string>& Files() const override { return files_; }

 private:
  struct AsciiGlyph {
    unsigned long index = 0;
    double y = 0, advance = 0;
    bool known = false;
  };
  // The glyphs of a text of printable ASCII, from a table of each character's glyph and
  // advance: the same glyphs and places as cairo's own conversion, which adds the advances one
  // after the other from the text's start. False for any other text.
  bool AsciiGlyphs(const std::string& text, double& natural) {
    for (unsigned char c : text) {
      if (c < 0x20 || c >= 0x7F) return false;
    }
    double x = 0;
    for (unsigned char c : text) {
      AsciiGlyph& g = ascii_[c];
      if (!g.known && !LearnAscii(c, g)) {
        scratch_.clear();
        return false;
      }
      scratch_.push_back(cairo_glyph_t{g.index, x, g.y});
      x += g.advance;
    }
    natural = x;
    return true;
  }
  // The glyphs of any text through cairo, and their advance.
  bool CairoGlyphs(const std::string& text, double& natural) {
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) != CAIRO_STATUS_SUCCESS) {
      return false;
    }
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(font, glyphs, count, &te);
    natural = te.x_advance;
    scratch_.assign(glyphs, glyphs + count);
    cairo_glyph_free(glyphs);
    return true;
  }
  std::vector<cairo_glyph_t>& RunFor(double scale) {
    for (auto& [s, glyphs] : runs_) {
      if (s == scale) return glyphs;
    }
    runs_.emplace_back(scale, std::vector<cairo_glyph_t>());
    return runs_.back().second;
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

  Status Check() {
    cairo_status_t st = cairo_surface_status(surface_);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_status(cr_);
    if (st == CAIRO_STATUS_SUCCESS) return Status::Ok();
    return Status::Failure("cannot write the PDF " + files_[0] + ": " + cairo_status_to_string(st));
  }

  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::vector<std::string> files_;
  // The page's glyphs by horizontal scale (1: texts drawn at their own width).
  std::vector<std::pair<double, std::vector<cairo_glyph_t>>> runs_;
  std::vector<cairo_glyph_t> scratch_;         // one text's glyphs
  cairo_scaled_font_t* ascii_font_ = nullptr;  // the font ascii_ was learnt from (referenced)
  std::array<AsciiGlyph, 128> ascii_{};
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<PageSink> MakeCairoPdfWriter(const std::string& path, Status& status) {
  cairo_surface_t* s =
      cairo_pdf_surface_create(path.c_str(), 14000 * kPointsPerUnit, 11000 * kPointsPerUnit);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    status = Status::Failure("cannot create the PDF " + path + ": " +
                             cairo_status_to_string(cairo_surface_status(s)));
    cairo_surface_destroy(s);
    return nullptr;
  }
  status = Status::Ok();
  return std::make_unique<CairoPdfWriter>(s, path);
}

}  // namespace tavir::report
