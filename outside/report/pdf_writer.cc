// The report as one PDF. The writer used is our own (DirectPdfWriter, below): the pages hold only
// texts in one font, so it writes each page as a short compressed stream of positioned strings
// with the font's TrueType file embedded, as soon as the page ends. When the page font has no
// TrueType file to embed, the report goes through a cairo PDF surface instead (CairoPdfWriter),
// which also writes each page's content out when the page is shown.
//
// For the cairo writer: a page of a long report holds a few hundred texts. Drawn one by one, each
// text is a separate drawing operation that cairo records, analyses and replays when the page is
// shown, which costs far more than the glyphs themselves. So the texts drawn at their own width
// are turned into glyphs as they come and the whole page's glyphs go to cairo at the page's end,
// one operation for the texts at their own width and one for each scale that condenses or spreads
// a text to its width. The glyphs and their places are those cairo_show_text would draw.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "outside/report/cairo_text.h"
#include "outside/report/compressor.h"
#include "outside/report/page_sink.h"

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
    runs_.clear();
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
  bool EndPage(std::string& error) override {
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
  // The page's glyphs by horizontal scale (1: texts drawn at their own width).
  std::vector<std::pair<double, std::vector<cairo_glyph_t>>> runs_;
  std::vector<cairo_glyph_t> scratch_;         // one text's glyphs
  cairo_scaled_font_t* ascii_font_ = nullptr;  // the font ascii_ was learnt from (referenced)
  std::array<AsciiGlyph, 128> ascii_{};
  bool finished_ = false;
};

std::unique_ptr<PageSink> MakeCairoPdfWriter(const std::string& path, std::string& error) {
  cairo_surface_t* s =
      cairo_pdf_surface_create(path.c_str(), 14000 * kPointsPerUnit, 11000 * kPointsPerUnit);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    error =
        "cannot create the PDF " + path + ": " + cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::make_unique<CairoPdfWriter>(s, path);
}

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

// The font file and metrics for `font`; false when its file is not a TrueType file that can be
// embedded as it is.
bool LoadFont(const PageFont& font, EmbeddedFont& out) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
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
  cairo_set_font_size(cr, 1000);
  for (int code = 32; code < 256; ++code) {
    const char32_t cp = Cp1252Char(static_cast<unsigned char>(code));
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
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  out.monospace = font.monospace;
  for (char c : font.family) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.name += c;
  }
  if (out.name.empty()) out.name = "Font";
  if (font.weight >= 600) out.name += "-Bold";
  if (font.italic) out.name += font.weight >= 600 ? "Italic" : "-Italic";
  return ok;
}

// The report as one PDF written directly: the pages hold nothing but texts in one embedded
// font, so each page is a short content stream of positioned strings that the viewer lays out
// with the font's own advances, and a condensed text gets a horizontal scaling. Each page's
// stream is compressed and written when the page ends; what stays until the end is only a
// position per object. When the page font has no TrueType file to embed, the whole report goes
// through cairo instead.
class DirectPdfWriter : public PageSink {
 public:
  explicit DirectPdfWriter(std::string path) : files_{std::move(path)} {}
  ~DirectPdfWriter() override {
    if (out_ != nullptr) std::fclose(out_);
  }
  DirectPdfWriter(const DirectPdfWriter&) = delete;
  DirectPdfWriter& operator=(const DirectPdfWriter&) = delete;

  bool Open(std::string& error) {
    out_ = std::fopen(files_[0].c_str(), "wb");
    if (out_ == nullptr) {
      error = "cannot create the PDF " + files_[0] + ": " + std::strerror(errno);
      return false;
    }
    Put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    offsets_ = {0, 0, 0};  // object 1: the catalog, 2: the page tree (written at the end)
    return Good(error);
  }

  bool BeginPage(const PageGeometry& g, const PageFont& font, std::string& error) override {
    if (fallback_) return fallback_->BeginPage(g, font, error);
    if (finished_) {
      error = "the PDF is already complete";
      return false;
    }
    font_ = FontFor(font);
    if (font_ == nullptr) {
      if (pages_.empty()) return SwitchToCairo(g, font, error);
      error = "the report font has no TrueType file to embed";
      return false;
    }
    k_ = kPointsPerUnit * g.scale;
    page_w_ = g.width * kPointsPerUnit;
    page_h_ = g.height * kPointsPerUnit;
    size_ = font.size * g.scale;
    const int c = font.color & 0xFFFFFF;
    content_.clear();
    content_ += "BT\n";
    Num(size_ > 0 ? size_ : 8);
    content_.insert(3, "/F" + std::to_string(font_index_) + " ");
    content_ += " Tf\n";
    Num((c & 0xFF) / 255.0);
    content_ += ' ';
    Num(((c >> 8) & 0xFF) / 255.0);
    content_ += ' ';
    Num(((c >> 16) & 0xFF) / 255.0);
    content_ += " rg\n";
    scaled_ = false;
    positioned_ = false;
    return true;
  }

  void Text(const PlacedText& t) override {
    if (fallback_) return fallback_->Text(t);
    if (t.text.empty() || font_ == nullptr) return;
    std::string& bytes = text_bytes_;
    Utf8ToCp1252(t.text, bytes);
    double advance = 0;
    for (unsigned char c : bytes) advance += font_->widths[c];
    // The text's own width in the page's units (thousandths of an inch before the page scale).
    const double natural = advance / 1000.0 * (size_ / k_);
    if (natural <= 0) return;
    const double width = t.width > 0 ? t.width : natural;
    const double left = t.right_aligned ? t.x - width : t.x;
    const bool condensed = std::fabs(width - natural) > 0.5;
    // The operators are written straight into the stream, its room made at once: a scale (at
    // most 32), the place (at most 64), the text with every byte escaped and the show.
    const std::size_t old = content_.size();
    content_.resize(old + 104 + 2 * bytes.size());
    char* o = content_.data() + old;
    if (condensed || scaled_) {
      o = PutMilli(o, RoundToLong((condensed ? 100.0 * width / natural : 100.0) * 1000));
      o = PutText(o, " Tz\n");
      scaled_ = condensed;
    }
    // Positions in thousandths of a point. The first text of a page sets the text matrix; each
    // later one moves from the one before (Td), which keeps the page's stream short.
    const long x = RoundToLong(left * k_ * 1000);
    const long y = RoundToLong((page_h_ - t.baseline * k_) * 1000);
    if (!positioned_) {
      o = PutText(o, "1 0 0 1 ");
      o = PutMilli(o, x);
      *o++ = ' ';
      o = PutMilli(o, y);
      o = PutText(o, " Tm(");
      positioned_ = true;
    } else {
      o = PutMilli(o, x - line_x_);
      *o++ = ' ';
      o = PutMilli(o, y - line_y_);
      o = PutText(o, " Td(");
    }
    line_x_ = x;
    line_y_ = y;
    for (char c : bytes) {
      if (c == '(' || c == ')' || c == '\\') *o++ = '\\';
      *o++ = c;
    }
    o = PutText(o, ")Tj\n");
    content_.resize(static_cast<std::size_t>(o - content_.data()));
  }

  bool EndPage(std::string& error) override {
    if (fallback_) return fallback_->EndPage(error);
    if (font_ == nullptr) return true;
    content_ += "ET\n";
    // The content stream, compressed.
    if (!compressor_.Zlib(content_, packed_)) {
      error = "cannot compress a page of the PDF " + files_[0];
      return false;
    }
    const std::size_t packed_size = packed_.size();
    const int contents = Begin();
    Put("<</Length " + std::to_string(packed_size) + "/Filter/FlateDecode>>stream\n");
    std::fwrite(packed_.data(), 1, packed_size, out_);
    Put("\nendstream\nendobj\n");
    const int page = Begin();
    std::string obj = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 ";
    obj += Fixed3(page_w_) + " " + Fixed3(page_h_) + "]/Resources<</Font<</F" +
           std::to_string(font_index_) + " " + std::to_string(font_->font_id) +
           " 0 R>>>>/Contents " + std::to_string(contents) + " 0 R>>\nendobj\n";
    Put(obj);
    pages_.push_back(page);
    return Good(error);
  }

  bool Finish(std::string& error) override {
    if (fallback_) return fallback_->Finish(error);
    if (finished_) return true;
    finished_ = true;
    for (auto& f : fonts_) WriteFont(*f);
    // The page tree and the catalog in the objects reserved for them.
    offsets_[2] = std::ftell(out_);
    std::string kids;
    for (int id : pages_) kids += std::to_string(id) + " 0 R ";
    Put("2 0 obj\n<</Type/Pages/Count " + std::to_string(pages_.size()) + "/Kids[" + kids +
        "]>>\nendobj\n");
    offsets_[1] = std::ftell(out_);
    Put("1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n");
    const long xref = std::ftell(out_);
    std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    char line[32];
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
      std::snprintf(line, sizeof line, "%010ld 00000 n \n", offsets_[i]);
      table += line;
    }
    Put(table);
    Put("trailer\n<</Size " + std::to_string(offsets_.size()) + "/Root 1 0 R>>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    bool ok = Good(error);
    if (std::fclose(out_) != 0 && ok) {
      error = "cannot write the PDF " + files_[0];
      ok = false;
    }
    out_ = nullptr;
    return ok;
  }

  const std::vector<std::string>& Files() const override {
    return fallback_ ? fallback_->Files() : files_;
  }

 private:
  bool SwitchToCairo(const PageGeometry& g, const PageFont& font, std::string& error) {
    std::fclose(out_);
    out_ = nullptr;
    fallback_ = MakeCairoPdfWriter(files_[0], error);
    return fallback_ && fallback_->BeginPage(g, font, error);
  }

  EmbeddedFont* FontFor(const PageFont& font) {
    const std::string key =
        font.family + "|" + std::to_string(font.weight >= 600) + "|" + std::to_string(font.italic);
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      if (fonts_[i]->key == key) {
        font_index_ = static_cast<int>(i) + 1;
        return fonts_[i].get();
      }
    }
    auto f = std::make_unique<EmbeddedFont>();
    if (!LoadFont(font, *f)) return nullptr;
    f->key = key;
    // The font's objects are written at the end; their numbers are taken now.
    f->font_id = Reserve();
    f->descriptor_id = Reserve();
    f->file_id = Reserve();
    fonts_.push_back(std::move(f));
    font_index_ = static_cast<int>(fonts_.size());
    return fonts_.back().get();
  }

  void WriteFont(EmbeddedFont& f) {
    std::string widths;
    for (int code = 32; code < 256; ++code) widths += std::to_string(f.widths[code]) + " ";
    offsets_[f.font_id] = std::ftell(out_);
    Put(std::to_string(f.font_id) + " 0 obj\n<</Type/Font/Subtype/TrueType/BaseFont/" + f.name +
        "/FirstChar 32/LastChar 255/Widths[" + widths + "]/Encoding/WinAnsiEncoding" +
        "/FontDescriptor " + std::to_string(f.descriptor_id) + " 0 R>>\nendobj\n");
    offsets_[f.descriptor_id] = std::ftell(out_);
    Put(std::to_string(f.descriptor_id) + " 0 obj\n<</Type/FontDescriptor/FontName/" + f.name +
        "/Flags " + std::to_string(32 + (f.monospace ? 1 : 0)) + "/FontBBox[0 " +
        std::to_string(-f.descent) + " " + std::to_string(f.bbox_x) + " " +
        std::to_string(f.ascent) + "]/ItalicAngle 0/Ascent " + std::to_string(f.ascent) +
        "/Descent " + std::to_string(-f.descent) + "/CapHeight " + std::to_string(f.ascent) +
        "/StemV 80/FontFile2 " + std::to_string(f.file_id) + " 0 R>>\nendobj\n");
    // A font file that cannot be compressed goes in as it is: the PDF stays whole.
    const bool packed = compressor_.Zlib(f.file, packed_);
    const std::string& data = packed ? packed_ : f.file;
    offsets_[f.file_id] = std::ftell(out_);
    Put(std::to_string(f.file_id) + " 0 obj\n<</Length " + std::to_string(data.size()) +
        "/Length1 " + std::to_string(f.file.size()) + (packed ? "/Filter/FlateDecode" : "") +
        ">>stream\n");
    std::fwrite(data.data(), 1, data.size(), out_);
    Put("\nendstream\nendobj\n");
    f.file.clear();
    f.file.shrink_to_fit();
  }

  int Reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size()) - 1;
  }
  // Starts the next object at the current position; its number.
  int Begin() {
    const int id = Reserve();
    offsets_[id] = std::ftell(out_);
    Put(std::to_string(id) + " 0 obj\n");
    return id;
  }
  void Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_); }
  // std::lround, worked out here for the positions of a page (far below 2^52, where a value's
  // fraction is exact); larger values go to std::lround.
  static long RoundToLong(double v) {
    if (!(std::fabs(v) < 0x1p52)) return std::lround(v);
    long whole = static_cast<long>(v);
    const double fraction = v - static_cast<double>(whole);
    if (fraction >= 0.5) ++whole;
    if (fraction <= -0.5) --whole;
    return whole;
  }
  // A number with at most three decimals and no trailing zeros.
  void Num(double v) { Milli(std::lround(v * 1000)); }
  // The same for a number given in thousandths.
  void Milli(long scaled) {
    char buf[32];
    content_.append(buf, PutMilli(buf, scaled));
  }
  // Writes a number given in thousandths at `o` (at most 24 characters); the end.
  static char* PutMilli(char* o, long scaled) {
    if (scaled < 0) {
      *o++ = '-';
      scaled = -scaled;
    }
    o = std::to_chars(o, o + 21, scaled / 1000).ptr;
    const long frac = scaled % 1000;
    if (frac != 0) {
      *o++ = '.';
      *o++ = static_cast<char>('0' + frac / 100);
      if (frac % 100 != 0) {
        *o++ = static_cast<char>('0' + frac / 10 % 10);
        if (frac % 10 != 0) *o++ = static_cast<char>('0' + frac % 10);
      }
    }
    return o;
  }
  static char* PutText(char* o, const char* text) {
    while (*text != '\0') *o++ = *text++;
    return o;
  }
  static std::string Fixed3(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
  }
  bool Good(std::string& error) {
    if (out_ != nullptr && std::ferror(out_) == 0) return true;
    error = "cannot write the PDF " + files_[0];
    return false;
  }

  std::vector<std::string> files_;
  std::FILE* out_ = nullptr;
  std::unique_ptr<PageSink> fallback_;  // the cairo writer, when the font cannot be embedded
  std::vector<long> offsets_;           // file position of each object by number
  std::vector<int> pages_;              // the page objects in order
  std::vector<std::unique_ptr<EmbeddedFont>> fonts_;
  EmbeddedFont* font_ = nullptr;  // the page's font
  int font_index_ = 1;            // its resource name /F<n>
  double k_ = kPointsPerUnit, page_w_ = 0, page_h_ = 0, size_ = 8;
  bool scaled_ = false;           // a horizontal scaling other than 100 is in force
  bool positioned_ = false;       // the page's text matrix is set
  long line_x_ = 0, line_y_ = 0;  // where the last text started, in thousandths of a point
  std::string text_bytes_;
  std::string content_;  // the page's content stream
  std::string packed_;
  Compressor compressor_;  // one state serves every page
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<PageSink> MakePdfWriter(const std::string& path, std::string& error) {
  auto writer = std::make_unique<DirectPdfWriter>(path);
  if (!writer->Open(error)) return nullptr;
  return writer;
}

}  // namespace tavir::report
