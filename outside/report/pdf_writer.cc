// The report as one PDF written by this program itself (see pdf_writer.h).
#include "outside/report/pdf_writer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <span>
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

// One page's content stream, drawn and compressed: positioned strings in the page's embedded
// font. Its buffers keep their room from page to page.
class StreamDrawer {
 public:
  void Begin(const PageGeometry& g, const PageFont& font, const EmbeddedFont& embedded,
             int font_index) {
    font_ = &embedded;
    font_index_ = font_index;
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
  }

  void Text(const PlacedText& t) {
    if (t.text.empty()) return;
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

  // Ends the stream and compresses it into packed(); false when it cannot be compressed.
  bool End() {
    content_ += "ET\n";
    return compressor_.Zlib(content_, packed_);
  }

  const std::string& packed() const { return packed_; }
  double page_w() const { return page_w_; }
  double page_h() const { return page_h_; }
  int font_index() const { return font_index_; }
  int font_id() const { return font_->font_id; }

 private:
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

  const EmbeddedFont* font_ = nullptr;
  int font_index_ = 1;  // the font's resource name /F<n>
  double k_ = kPointsPerUnit, page_w_ = 0, page_h_ = 0, size_ = 8;
  bool scaled_ = false;           // a horizontal scaling other than 100 is in force
  bool positioned_ = false;       // the page's text matrix is set
  long line_x_ = 0, line_y_ = 0;  // where the last text started, in thousandths of a point
  std::string text_bytes_;
  std::string content_;  // the page's content stream
  std::string packed_;
  Compressor compressor_;  // one state serves every page
};

// A page's stream made on another thread, to be written in its turn.
struct MadeStream : MadePage {
  std::string packed;
  double page_w = 0, page_h = 0;
  int font_index = 1, font_id = 0;
};

// The fonts the PDF embeds, in the order pages first used them; makers on other threads look
// them up while the pages in their turn add them.
class FontTable {
 public:
  // The font of `font` and its index (from 1), when a page in its turn has added it already.
  const EmbeddedFont* Find(const PageFont& font, int& index) const {
    const std::string key = KeyOf(font);
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      if (fonts_[i]->key == key) {
        index = static_cast<int>(i) + 1;
        return fonts_[i].get();
      }
    }
    return nullptr;
  }
  // Adds a loaded font; its index.
  int Add(std::unique_ptr<EmbeddedFont> font) {
    std::lock_guard lock(mutex_);
    fonts_.push_back(std::move(font));
    return static_cast<int>(fonts_.size());
  }
  // Every font, for the end of the PDF (when no maker is left).
  const std::vector<std::unique_ptr<EmbeddedFont>>& all() const { return fonts_; }

  static std::string KeyOf(const PageFont& font) {
    return font.family + "|" + std::to_string(font.weight >= 600) + "|" +
           std::to_string(font.italic);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<EmbeddedFont>> fonts_;
};

// Makes pages whose font a page in its turn has embedded already; others are drawn in their turn.
class StreamMaker : public PageMaker {
 public:
  explicit StreamMaker(const FontTable& fonts) : fonts_(fonts) {}
  std::unique_ptr<MadePage> Make(int /*number*/, const PageGeometry& geometry, const PageFont& font,
                                 std::span<const PlacedText> texts) override {
    int index = 0;
    const EmbeddedFont* embedded = fonts_.Find(font, index);
    if (embedded == nullptr) return nullptr;
    drawer_.Begin(geometry, font, *embedded, index);
    for (const PlacedText& t : texts) drawer_.Text(t);
    auto made = std::make_unique<MadeStream>();
    if (!drawer_.End()) {
      made->status = Status::Failure("cannot compress a page of the PDF");
      return made;
    }
    made->packed = drawer_.packed();
    made->page_w = drawer_.page_w();
    made->page_h = drawer_.page_h();
    made->font_index = drawer_.font_index();
    made->font_id = drawer_.font_id();
    return made;
  }

 private:
  const FontTable& fonts_;
  StreamDrawer drawer_;
};

// The report as one PDF written directly: the pages hold nothing but texts in one embedded
// font, so each page is a short content stream of positioned strings that the viewer lays out
// with the font's own advances, and a condensed text gets a horizontal scaling. Each page's
// stream is compressed and written when the page ends (made on other threads where the pipeline
// has makers); what stays until the end is only a position per object. When the page font has no
// TrueType file to embed, the whole report goes through cairo instead.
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
    int index = 0;
    const EmbeddedFont* embedded = FontFor(font, index);
    page_font_ = embedded != nullptr;
    if (embedded == nullptr) {
      if (page_ids_.size() == 0) return SwitchToCairo(g, font);
      return Status::Failure("the report font has no TrueType file to embed");
    }
    drawer_.Begin(g, font, *embedded, index);
    return Status::Ok();
  }

  void Text(const PlacedText& t) override {
    if (fallback_) return fallback_->Text(t);
    if (page_font_) drawer_.Text(t);
  }

  Status EndPage() override {
    if (fallback_) return fallback_->EndPage();
    if (!page_font_) return Status::Ok();
    if (!drawer_.End()) {
      return Status::Failure("cannot compress a page of the PDF " + files_[0]);
    }
    return WritePage(drawer_.packed(), drawer_.page_w(), drawer_.page_h(), drawer_.font_index(),
                     drawer_.font_id());
  }

  std::unique_ptr<PageMaker> NewMaker() override { return std::make_unique<StreamMaker>(fonts_); }

  Status WriteMade(MadePage& made) override {
    const auto& page = static_cast<const MadeStream&>(made);
    if (!page.status.ok()) {
      return Status::Failure("cannot compress a page of the PDF " + files_[0]);
    }
    if (finished_) return Status::Failure("the PDF is already complete");
    return WritePage(page.packed, page.page_w, page.page_h, page.font_index, page.font_id);
  }

  Status Finish() override {
    if (fallback_) return fallback_->Finish();
    if (finished_) return Status::Ok();
    finished_ = true;
    for (const auto& f : fonts_.all()) WriteFont(*f);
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

  // The page font, embedded; its index among the fonts. Null when it has no TrueType file.
  const EmbeddedFont* FontFor(const PageFont& font, int& index) {
    if (const EmbeddedFont* known = fonts_.Find(font, index)) return known;
    auto f = std::make_unique<EmbeddedFont>();
    if (!LoadFont(font, *f)) return nullptr;
    f->key = FontTable::KeyOf(font);
    // The font's objects are written at the end; their numbers are taken now.
    f->font_id = Reserve();
    f->descriptor_id = Reserve();
    f->file_id = Reserve();
    const EmbeddedFont* added = f.get();
    index = fonts_.Add(std::move(f));
    return added;
  }

  // A page's stream and the page's object.
  Status WritePage(const std::string& packed, double page_w, double page_h, int font_index,
                   int font_id) {
    const int contents = Begin();
    Put("<</Length " + std::to_string(packed.size()) + "/Filter/FlateDecode>>stream\n");
    std::fwrite(packed.data(), 1, packed.size(), out_);
    Put("\nendstream\nendobj\n");
    const int page = Begin();
    std::string obj = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 ";
    obj += Fixed3(page_w) + " " + Fixed3(page_h) + "]/Resources<</Font<</F" +
           std::to_string(font_index) + " " + std::to_string(font_id) + " 0 R>>>>/Contents " +
           std::to_string(contents) + " 0 R>>\nendobj\n";
    Put(obj);
    page_ids_.Append(page);
    return Good();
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
  FontTable fonts_;
  StreamDrawer drawer_;     // the page drawn in its turn
  bool page_font_ = false;  // that page's font is embedded
  std::string packed_;      // a font file, compressed
  Compressor compressor_;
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
