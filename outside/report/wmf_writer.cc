// Windows metafiles, one file per page, written by this program itself: a placeable header
// (1000 units per inch, which are the report's thousandths of an inch), the standard metafile
// header, then the records: map mode and window, transparent background, text colour, one font,
// and one ExtTextOut per text. Texts are in the Windows-1252 code page; characters it lacks
// become "?".
//
// The font record names the Windows face of the page font's kind: "Courier New" for a
// monospaced face, "Times New Roman" for a serif and "Arial" for another proportional face,
// which Windows has and libwmf maps to its own equivalents. Every text carries explicit advances:
// the page font's own advances, scaled to the text's width when it is condensed, so each letter
// stands where the report engine placed it in any reader and keeps its proportions.
#include "outside/report/wmf_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "outside/base/files.h"
#include "outside/base/number_runs.h"
#include "outside/report/code_page.h"

namespace tavir::report {
namespace {

constexpr std::uint16_t kSetBkMode = 0x0102, kSetMapMode = 0x0103, kSetTextAlign = 0x012E,
                        kSelectObject = 0x012D, kDeleteObject = 0x01F0, kSetTextColor = 0x0209,
                        kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C,
                        kCreateFontIndirect = 0x02FB, kExtTextOut = 0x0A32;
constexpr std::uint16_t kTransparent = 1, kAnisotropic = 8;
constexpr std::uint16_t kTaBaseline = 24, kTaRight = 2;

// std::floor without a call into the maths library for the advances' usual values: a number that
// is not negative and below 2^52 has its floor by truncation, exactly.
double Floor(double x) {
  if (x >= 0 && x < 0x1p52) return static_cast<double>(static_cast<long long>(x));
  return std::floor(x);
}

struct WindowsFace {
  const char* name;
  std::uint8_t pitch_and_family;  // pitch in the low bits, family in the high ones
};

// See the top of this file.
WindowsFace WindowsFaceFor(const PageFont& font) {
  if (font.monospace) return {"Courier New", 0x31};  // fixed pitch, modern
  std::string family;
  for (char c : font.family)
    family += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool serif =
      family.find("sans") == std::string::npos &&
      (family.find("serif") != std::string::npos || family.find("roman") != std::string::npos ||
       family.find("times") != std::string::npos || family.find("bookman") != std::string::npos ||
       family.find("schoolbook") != std::string::npos ||
       family.find("palatino") != std::string::npos ||
       family.find("georgia") != std::string::npos || family == "p052" || family == "c059");
  if (serif) return {"Times New Roman", 0x12};  // variable pitch, roman
  return {"Arial", 0x22};                       // variable pitch, swiss
}

std::uint16_t Word(int v) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
}

// Page n's file in the folder.
std::string InDir(const std::string& dir, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "page-%06d.wmf", n);
  return dir + "/" + name;
}

// Draws one page's metafile at a time; its buffers keep their room from page to page.
class PageDrawer {
 public:
  void Begin(const PageGeometry& g, const PageFont& font) {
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
    LearnAdvances(font);
  }

  void Text(const PlacedText& t) {
    std::string& bytes = text_bytes_;
    Utf8ToCp1252(t.text, bytes);
    if (bytes.empty()) return;
    std::uint16_t align = kTaBaseline | (t.right_aligned ? kTaRight : 0);
    if (align != align_) {
      Record(kSetTextAlign, {align});
      align_ = align;
    }
    // The ExtTextOut record is built in place, its room made at once: size, function, place,
    // length, options, the bytes and one advance per byte.
    std::vector<std::uint16_t>& p = words_;
    const std::size_t start = p.size(), n = bytes.size();
    const std::uint32_t size = static_cast<std::uint32_t>(7 + (n + 1) / 2 + n);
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
    // Every text carries its advances, so that it takes the width the report engine measured
    // whatever face and size the reader draws it in: the end of character i is at the width
    // times the share of the text's own width up to it, rounded half up to whole units.
    double total = 0;
    for (unsigned char c : bytes) total += advances_[c];
    const double width = t.width > 0 ? t.width : total;
    // At its own width, width times the share differs from the width up to the character by a
    // few units in the last place: rounded, that is the same number unless it lies next to a
    // half, where the share is worked out in full. This spares a division per character.
    const bool own_width = t.width <= 0 && total > 0;
    long long a = 0;
    double own = 0;
    for (std::size_t i = 0; i < n; ++i) {
      own += total > 0 ? advances_[static_cast<unsigned char>(bytes[i])] : 1;
      long long b;
      if (own_width && own < 1e9 && std::fabs(own - Floor(own) - 0.5) > 1e-6) {
        b = static_cast<long long>(Floor(own + 0.5));
      } else {
        const double share = own / (total > 0 ? total : static_cast<double>(n));
        b = static_cast<long long>(Floor(width * share + 0.5));
      }
      *w++ = Word(static_cast<int>(b - a));
      a = b;
    }
    max_record_ = std::max(max_record_, size);
  }

  // The page's file bytes, valid until the next page begins.
  const std::string& End() {
    Record(kDeleteObject, {0});
    Record(0, {});  // end of file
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
    if constexpr (std::endian::native == std::endian::little) {
      // The words are little-endian in memory already.
      if (!words_.empty()) std::memcpy(o, words_.data(), 2 * words_.size());
    } else {
      for (std::uint16_t w : words_) put(w);
    }
    words_.clear();
    return bytes;
  }

 private:
  std::string text_bytes_;
  std::string file_bytes_;
  std::array<double, 256> advances_{};
  std::string advances_key_;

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

  // The page font's advance of every Windows-1252 code, learnt once per font.
  void LearnAdvances(const PageFont& font) {
    const std::string key = font.family + '|' + std::to_string(font.size) + '|' +
                            std::to_string(font.weight) + (font.italic ? "i" : "");
    if (key == advances_key_) return;
    advances_key_ = key;
    const double mono = TextWidth(font, "0");
    for (int code = 0; code < 256; ++code) {
      const char32_t cp = Cp1252Char(static_cast<unsigned char>(code));
      if (font.monospace || code < 32 || cp == 0) {
        advances_[code] = mono;
        continue;
      }
      std::string utf8;
      if (cp < 0x80) {
        utf8 += static_cast<char>(cp);
      } else if (cp < 0x800) {
        utf8 += static_cast<char>(0xC0 | (cp >> 6));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
      }
      advances_[code] = TextWidth(font, utf8);
    }
  }

  void CreateFont(const PageFont& font) {
    int height = static_cast<int>(std::lround(font.size * 1000.0 / 72.0));
    std::vector<std::uint16_t> p = {Word(-height), 0, 0, 0, Word(font.weight)};
    // italic, underline, strike-out, charset (ANSI); out precision, clip precision, quality,
    // pitch and family.
    p.push_back(static_cast<std::uint16_t>(font.italic ? 1 : 0));
    p.push_back(0);
    p.push_back(0);
    const WindowsFace face_of_kind = WindowsFaceFor(font);
    p.push_back(static_cast<std::uint16_t>(face_of_kind.pitch_and_family << 8));
    std::string face = face_of_kind.name;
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

  PageGeometry geometry_;
  std::vector<std::uint16_t> words_;
  std::uint32_t max_record_ = 0;
  std::uint16_t align_ = 0xFFFF;
};

// Where page n's metafile goes: at its delivered name where `placed` writes it there, else in
// the folder.
struct PageFile {
  std::string dir;
  std::shared_ptr<PlacedFiles> placed;

  // Writes the page; `in_dir` says whether it went to the folder.
  Status Write(int n, const std::string& bytes, bool& in_dir) const {
    in_dir = false;
    if (placed && !placed->Write(n, bytes).empty()) return Status::Ok();
    const std::string path = InDir(dir, n);
    if (!WriteWholeFile(path, bytes)) {
      return Status::Failure("cannot write the page image " + path);
    }
    in_dir = true;
    return Status::Ok();
  }
};

// A page made on another thread: its file is written already.
struct MadeWmf : MadePage {
  int number = 0;
  bool in_dir = false;
};

class WmfMaker : public PageMaker {
 public:
  explicit WmfMaker(PageFile file) : file_(std::move(file)) {}
  std::unique_ptr<MadePage> Make(int number, const PageGeometry& geometry, const PageFont& font,
                                 std::span<const PlacedText> texts) override {
    auto made = std::make_unique<MadeWmf>();
    made->number = number;
    drawer_.Begin(geometry, font);
    for (const PlacedText& t : texts) drawer_.Text(t);
    made->status = file_.Write(number, drawer_.End(), made->in_dir);
    return made;
  }

 private:
  PageFile file_;
  PageDrawer drawer_;
};

class WmfWriter : public PageSink {
 public:
  explicit WmfWriter(PageFile file) : file_(std::move(file)) {}

  Status BeginPage(const PageGeometry& g, const PageFont& font) override {
    ++page_;
    drawer_.Begin(g, font);
    return Status::Ok();
  }
  void Text(const PlacedText& t) override { drawer_.Text(t); }
  Status EndPage() override {
    bool in_dir = false;
    Status e = file_.Write(page_, drawer_.End(), in_dir);
    if (in_dir) in_dir_.Add(page_);
    return e;
  }

  std::unique_ptr<PageMaker> NewMaker() override { return std::make_unique<WmfMaker>(file_); }
  Status WriteMade(MadePage& made) override {
    const auto& page = static_cast<const MadeWmf&>(made);
    page_ = page.number;
    if (page.in_dir) in_dir_.Add(page.number);
    return page.status;
  }

  Status Finish() override { return Status::Ok(); }
  const std::vector<std::string>& Files() const override {
    const PageFileList pages = PageFiles();
    files_.clear();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (std::string name = pages[i]; !name.empty()) files_.push_back(std::move(name));
    }
    return files_;
  }
  // Each page's file made from its number: at its delivered name, or in the folder.
  PageFileList PageFiles() const override {
    return PageFileList(page_, [file = file_, in_dir = in_dir_](int n) -> std::string {
      if (file.placed && file.placed->Holds(n)) return file.placed->NameOf(n);
      return in_dir.Contains(n) ? InDir(file.dir, n) : std::string();
    });
  }

 private:
  PageFile file_;
  PageDrawer drawer_;
  int page_ = 0;
  NumberRuns in_dir_;                       // the pages written into the folder
  mutable std::vector<std::string> files_;  // Files(), made when asked for
};

}  // namespace

std::unique_ptr<PageSink> MakeWmfWriter(const std::string& dir, Status& status,
                                        std::shared_ptr<PlacedFiles> placed) {
  status = MakeFolder(dir);
  if (!status.ok()) return nullptr;
  return std::make_unique<WmfWriter>(PageFile{dir, std::move(placed)});
}

}  // namespace tavir::report
