// The report as one PDF written by this program itself (see pdf_writer.h).
#include "outside/report/pdf_writer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "outside/base/compressor.h"
#include "outside/report/cairo_pdf_writer.h"
#include "outside/report/code_page.h"
#include "outside/report/font_loader.h"
#include "outside/report/spilled_numbers.h"

namespace tavir::report {
namespace {

constexpr double kPointsPerUnit = 72.0 / 1000.0;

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

  Status Open() {
    out_ = std::fopen(files_[0].c_str(), "wb");
    if (out_ == nullptr) {
      return Status::Failure("cannot create the PDF " + files_[0] + ": " + std::strerror(errno));
    }
    Put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    // Object 1: the catalog, 2: the page tree (written at the end).
    (void)Reserve();
    (void)Reserve();
    return Good();
  }

  Status BeginPage(const PageGeometry& g, const PageFont& font) override {
    if (fallback_) return fallback_->BeginPage(g, font);
    if (finished_) return Status::Failure("the PDF is already complete");
    font_ = FontFor(font);
    if (font_ == nullptr) {
      if (page_ids_.size() == 0) return SwitchToCairo(g, font);
      return Status::Failure("the report font has no TrueType file to embed");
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
    return Status::Ok();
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

  Status EndPage() override {
    if (fallback_) return fallback_->EndPage();
    if (font_ == nullptr) return Status::Ok();
    content_ += "ET\n";
    // The content stream, compressed.
    if (!compressor_.Zlib(content_, packed_)) {
      return Status::Failure("cannot compress a page of the PDF " + files_[0]);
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
    page_ids_.Append(page);
    return Good();
  }

  Status Finish() override {
    if (fallback_) return fallback_->Finish();
    if (finished_) return Status::Ok();
    finished_ = true;
    for (auto& f : fonts_) WriteFont(*f);
    // The page tree and the catalog in the objects reserved for them; the page list and the
    // cross-reference are written as they are read back, never held whole.
    late_[2] = std::ftell(out_);
    Put("2 0 obj\n<</Type/Pages/Count " + std::to_string(page_ids_.size()) + "/Kids[");
    char line[32];
    bool whole = page_ids_.ForEach([&](std::int64_t id) {
      std::fwrite(line, 1,
                  static_cast<std::size_t>(
                      std::snprintf(line, sizeof line, "%lld 0 R ", static_cast<long long>(id))),
                  out_);
    });
    Put("]>>\nendobj\n");
    late_[1] = std::ftell(out_);
    Put("1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n");
    const long xref = std::ftell(out_);
    Put("xref\n0 " + std::to_string(objects_ + 1) + "\n0000000000 65535 f \n");
    int id = 0;
    whole = positions_.ForEach([&](std::int64_t position) {
      const auto reserved = late_.find(++id);
      const long at = reserved != late_.end() ? reserved->second : position;
      std::fwrite(
          line, 1,
          static_cast<std::size_t>(std::snprintf(line, sizeof line, "%010ld 00000 n \n", at)),
          out_);
    }) && whole;
    Put("trailer\n<</Size " + std::to_string(objects_ + 1) + "/Root 1 0 R>>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    Status status = whole ? Good() : Status::Failure("cannot write the PDF " + files_[0]);
    if (std::fclose(out_) != 0 && status.ok()) {
      status = Status::Failure("cannot write the PDF " + files_[0]);
    }
    out_ = nullptr;
    return status;
  }

  const std::vector<std::string>& Files() const override {
    return fallback_ ? fallback_->Files() : files_;
  }

 private:
  Status SwitchToCairo(const PageGeometry& g, const PageFont& font) {
    std::fclose(out_);
    out_ = nullptr;
    Status status;
    fallback_ = MakeCairoPdfWriter(files_[0], status);
    if (!fallback_) return status;
    return fallback_->BeginPage(g, font);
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
    late_[f.font_id] = std::ftell(out_);
    Put(std::to_string(f.font_id) + " 0 obj\n<</Type/Font/Subtype/TrueType/BaseFont/" + f.name +
        "/FirstChar 32/LastChar 255/Widths[" + widths + "]/Encoding/WinAnsiEncoding" +
        "/FontDescriptor " + std::to_string(f.descriptor_id) + " 0 R>>\nendobj\n");
    late_[f.descriptor_id] = std::ftell(out_);
    Put(std::to_string(f.descriptor_id) + " 0 obj\n<</Type/FontDescriptor/FontName/" + f.name +
        "/Flags " + std::to_string(32 + (f.monospace ? 1 : 0)) + "/FontBBox[0 " +
        std::to_string(-f.descent) + " " + std::to_string(f.bbox_x) + " " +
        std::to_string(f.ascent) + "]/ItalicAngle 0/Ascent " + std::to_string(f.ascent) +
        "/Descent " + std::to_string(-f.descent) + "/CapHeight " + std::to_string(f.ascent) +
        "/StemV 80/FontFile2 " + std::to_string(f.file_id) + " 0 R>>\nendobj\n");
    // A font file that cannot be compressed goes in as it is: the PDF stays whole.
    const bool packed = compressor_.Zlib(f.file, packed_);
    const std::string& data = packed ? packed_ : f.file;
    late_[f.file_id] = std::ftell(out_);
    Put(std::to_string(f.file_id) + " 0 obj\n<</Length " + std::to_string(data.size()) +
        "/Length1 " + std::to_string(f.file.size()) + (packed ? "/Filter/FlateDecode" : "") +
        ">>stream\n");
    std::fwrite(data.data(), 1, data.size(), out_);
    Put("\nendstream\nendobj\n");
    f.file.clear();
    f.file.shrink_to_fit();
  }

  // The next object's number, its position set later (late_).
  int Reserve() {
    positions_.Append(0);
    late_[++objects_] = 0;
    return objects_;
  }
  // Starts the next object at the current position; its number.
  int Begin() {
    const long at = std::ftell(out_);
    positions_.Append(at);
    Put(std::to_string(++objects_) + " 0 obj\n");
    return objects_;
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
  Status Good() {
    if (out_ != nullptr && std::ferror(out_) == 0) return Status::Ok();
    return Status::Failure("cannot write the PDF " + files_[0]);
  }

  std::vector<std::string> files_;
  std::FILE* out_ = nullptr;
  std::unique_ptr<PageSink> fallback_;  // the cairo writer, when the font cannot be embedded
  // The file position of each object from number 1 on, those reserved for later as 0: their
  // positions are in late_ (the catalog, the page tree and the fonts, written at the end).
  SpilledNumbers positions_;
  std::map<int, long> late_;
  int objects_ = 0;          // the highest object number
  SpilledNumbers page_ids_;  // the page objects in order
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

std::unique_ptr<PageSink> MakePdfWriter(const std::string& path, Status& status) {
  auto writer = std::make_unique<DirectPdfWriter>(path);
  status = writer->Open();
  if (!status.ok()) return nullptr;
  return writer;
}

}  // namespace tavir::report
