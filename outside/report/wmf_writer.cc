// Windows metafiles, one file per page, written by this program itself: a placeable header
// (1000 units per inch, which are the report's thousandths of an inch), the standard metafile
// header, then the records: map mode and window, transparent background, text colour, one font,
// and one ExtTextOut per text with explicit character advances, so that a text is drawn in the
// width the report engine gave it whatever font the reader substitutes. Texts are in the
// Windows-1252 code page; characters it lacks become "?".
#include "outside/report/wmf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/base/files.h"
#include "outside/report/code_page.h"

namespace tavir::report {
namespace {

constexpr std::uint16_t kSetBkMode = 0x0102, kSetMapMode = 0x0103, kSetTextAlign = 0x012E,
                        kSelectObject = 0x012D, kDeleteObject = 0x01F0, kSetTextColor = 0x0209,
                        kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C,
                        kCreateFontIndirect = 0x02FB, kExtTextOut = 0x0A32;
constexpr std::uint16_t kTransparent = 1, kAnisotropic = 8;
constexpr std::uint16_t kTaBaseline = 24, kTaRight = 2;

std::uint16_t Word(int v) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
}

class WmfWriter : public PageSink {
 public:
  explicit WmfWriter(std::string dir) : dir_(std::move(dir)) {}

  Status BeginPage(const PageGeometry& g, const PageFont& font) override {
    ++page_;
    geometry_ = g;
    words_.clear();
    max_record_ = 0;
    align_ = 0xFFFF;
    double s = g.scale > 0 ? g.scale : 1;
    Record(kSetMapMode, {kAnisotropic});
    Record(kSetWindowOrg, {0, 0});
    Record(kSetWindowExt, {Word(static_cast<int>(std::lround(g.height / s))),
                           Word(static_cast<int>(std::lround(g.width / s)))});
    Record(kSetBkMode, {kTransparent});
    std::uint32_t color = static_cast<std::uint32_t>(font.color) & 0xFFFFFF;
    Record(kSetTextColor,
           {static_cast<std::uint16_t>(color & 0xFFFF), static_cast<std::uint16_t>(color >> 16)});
    CreateFont(font);
    Record(kSelectObject, {0});
    return Status::Ok();
  }

  void Text(const PlacedText& t) override {
    std::string& bytes = text_bytes_;
    Utf8ToCp1252(t.text, bytes);
    if (bytes.empty()) return;
    std::uint16_t align = kTaBaseline | (t.right_aligned ? kTaRight : 0);
    if (align != align_) {
      Record(kSetTextAlign, {align});
      align_ = align;
    }
    // The ExtTextOut record is built in place, its room made at once: size, function, place,
    // length, options, the bytes and, for a text drawn to a width, one advance per byte.
    std::vector<std::uint16_t>& p = words_;
    const std::size_t start = p.size(), n = bytes.size();
    const std::uint32_t size = static_cast<std::uint32_t>(7 + (n + 1) / 2 + (t.width > 0 ? n : 0));
    p.resize(start + size);
    std::uint16_t* w = p.data() + start;
    *w++ = static_cast<std::uint16_t>(size & 0xFFFF);
    *w++ = static_cast<std::uint16_t>(size >> 16);
    *w++ = kExtTextOut;
    *w++ = Word(t.baseline);
    *w++ = Word(t.x);
    *w++ = static_cast<std::uint16_t>(n);
    *w++ = 0;
    w = PackBytes(w, bytes);
    if (t.width > 0) {
      // Advances that add up to the width exactly, spread over the characters.
      // Position i is width * i / n rounded half up, in whole numbers.
      const long long count = static_cast<long long>(n), width = t.width;
      long long a = 0;
      for (long long i = 1; i <= count; ++i) {
        const long long b = (2 * width * i + count) / (2 * count);
        *w++ = Word(static_cast<int>(b - a));
        a = b;
      }
    }
    max_record_ = std::max(max_record_, size);
  }

  Status EndPage() override {
    Record(kDeleteObject, {0});
    Record(0, {});  // end of file
    char name[32];
    std::snprintf(name, sizeof name, "page-%06d.wmf", page_);
    std::string path = dir_ + "/" + name;
    std::uint32_t total = 9 + static_cast<std::uint32_t>(words_.size());
    const std::array<std::uint16_t, 9> header = {1,
                                                 9,
                                                 0x0300,
                                                 static_cast<std::uint16_t>(total & 0xFFFF),
                                                 static_cast<std::uint16_t>(total >> 16),
                                                 1,
                                                 static_cast<std::uint16_t>(max_record_ & 0xFFFF),
                                                 static_cast<std::uint16_t>(max_record_ >> 16),
                                                 0};
    // The file's bytes, little-endian words, in one buffer kept between pages.
    const std::vector<std::uint16_t> placeable = PlaceableHeader();
    std::string& bytes = file_bytes_;
    bytes.resize(2 * (placeable.size() + header.size() + words_.size()));
    char* o = bytes.data();
    auto put = [&o](std::uint16_t w) {
      *o++ = static_cast<char>(w & 0xFF);
      *o++ = static_cast<char>(w >> 8);
    };
    for (std::uint16_t w : placeable) put(w);
    for (std::uint16_t w : header) put(w);
    for (std::uint16_t w : words_) put(w);
    words_.clear();
    if (!WriteWholeFile(path, bytes)) return Status::Failure("cannot write the page image " + path);
    files_.push_back(path);
    return Status::Ok();
  }

  Status Finish() override { return Status::Ok(); }
  const std::vector<std::string>& Files() const override { return files_; }

 private:
  std::string text_bytes_;
  std::string file_bytes_;

  void Record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
    std::uint32_t size = 3 + static_cast<std::uint32_t>(params.size());
    words_.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
    words_.push_back(static_cast<std::uint16_t>(size >> 16));
    words_.push_back(function);
    words_.insert(words_.end(), params.begin(), params.end());
    max_record_ = std::max(max_record_, size);
  }

  // Bytes packed little-endian into words at w, padded with a zero byte to a whole word; the
  // end of the words.
  static std::uint16_t* PackBytes(std::uint16_t* w, const std::string& bytes) {
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      *w++ = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    if (n % 2 == 1) *w++ = static_cast<unsigned char>(bytes[n - 1]);
    return w;
  }
  static void AppendBytes(std::vector<std::uint16_t>& p, const std::string& bytes) {
    const std::size_t start = p.size();
    p.resize(start + (bytes.size() + 1) / 2);
    PackBytes(p.data() + start, bytes);
  }

  void CreateFont(const PageFont& font) {
    int height = static_cast<int>(std::lround(font.size * 1000.0 / 72.0));
    std::vector<std::uint16_t> p = {Word(-height), 0, 0, 0, Word(font.weight)};
    // italic, underline, strike-out, charset (ANSI); out precision, clip precision, quality,
    // pitch and family (fixed pitch, modern, for a monospaced face).
    p.push_back(static_cast<std::uint16_t>(font.italic ? 1 : 0));
    p.push_back(0);
    p.push_back(0);
    p.push_back(static_cast<std::uint16_t>(font.monospace ? 0x3100 : 0));
    std::string face = Utf8ToCp1252(font.family).substr(0, 31);
    face.resize(32, '\0');
    AppendBytes(p, face);
    Record(kCreateFontIndirect, p);
  }

  std::vector<std::uint16_t> PlaceableHeader() const {
    std::vector<std::uint16_t> h = {
        0xCDD7, 0x9AC6, 0, 0, 0, Word(geometry_.width), Word(geometry_.height), 1000, 0, 0};
    std::uint16_t sum = 0;
    for (std::uint16_t w : h) sum ^= w;
    h.push_back(sum);
    return h;
  }

  std::string dir_;
  int page_ = 0;
  PageGeometry geometry_;
  std::vector<std::uint16_t> words_;
  std::uint32_t max_record_ = 0;
  std::uint16_t align_ = 0xFFFF;
  std::vector<std::string> files_;
};

}  // namespace

std::unique_ptr<PageSink> MakeWmfWriter(const std::string& dir, Status& status) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    status = Status::Failure("cannot create the folder " + dir + ": " + ec.message());
    return nullptr;
  }
  status = Status::Ok();
  return std::make_unique<WmfWriter>(dir);
}

}  // namespace tavir::report
