// Preview images: each of the first pages drawn on a cairo image surface and written as PNG when
// the page ends. Only one page's image exists at a time, drawn on one surface kept for them all.
// The PNG file is written here, filtered and compressed at the fastest level (compressor.h): a
// preview page is mostly white, and cairo's own writer compresses it at libpng's default level for
// many times as long.
#include "outside/report/png_writer.h"

#include <cairo.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/base/compressor.h"
#include "outside/base/files.h"
#include "outside/report/cairo_text.h"

namespace tavir::report {
namespace {

void PutBigEndian(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

// One PNG chunk: length, type, data and the CRC of type and data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out += data;
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start),
                          static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// The surface (RGB24: one native 32-bit word 0x00RRGGBB per pixel) as an 8-bit grey or RGB PNG
// file.
bool WritePng(cairo_surface_t* surface, const std::string& path, Compressor& compressor) {
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (data == nullptr || w <= 0 || h <= 0) return false;
  auto row_at = [&](int y) {
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
  };
  // Most rows of a page are blank, like the row above them: such a row needs no second look.
  const std::size_t row_words = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
  std::vector<bool> as_above(static_cast<std::size_t>(h), false);
  for (int y = 1; y < h; ++y) {
    as_above[static_cast<std::size_t>(y)] = std::memcmp(row_at(y), row_at(y - 1), row_words) == 0;
  }
  // A page drawn in black or grey (the usual report font colour, grey-scale smoothing) is
  // written as a grey-scale image: a third of the bytes of an RGB one.
  bool grey = true;
  for (int y = 0; y < h && grey; ++y) {
    const std::uint32_t* row = row_at(y);
    if (as_above[static_cast<std::size_t>(y)]) continue;
    std::uint32_t differs = 0;  // red, green and blue equal: no bit of (px ^ px >> 8) in 0xFFFF
    for (int x = 0; x < w; ++x) differs |= (row[x] ^ (row[x] >> 8)) & 0xFFFF;
    grey = differs == 0;
  }
  // Scanlines with filter type 2 ("up": each byte less the one above it), so that the blank
  // rows and columns of a page become runs of zeros, which compress fast. A row like the one
  // above it filters to zeros, which the buffer already holds.
  const std::size_t channels = grey ? 1 : 3;
  const std::size_t row_bytes = channels * static_cast<std::size_t>(w);
  std::string raw(static_cast<std::size_t>(h) * (1 + row_bytes), '\0');
  std::vector<unsigned char> above(row_bytes, 0), current(row_bytes);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = row_at(y);
    char* o = raw.data() + static_cast<std::size_t>(y) * (1 + row_bytes);
    *o++ = 2;
    if (as_above[static_cast<std::size_t>(y)]) continue;
    if (grey) {
      for (int x = 0; x < w; ++x) current[x] = static_cast<unsigned char>(row[x] & 0xFF);
    } else {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t px = row[x];
        current[3 * x] = static_cast<unsigned char>((px >> 16) & 0xFF);
        current[3 * x + 1] = static_cast<unsigned char>((px >> 8) & 0xFF);
        current[3 * x + 2] = static_cast<unsigned char>(px & 0xFF);
      }
    }
    for (std::size_t i = 0; i < row_bytes; ++i) {
      o[i] = static_cast<char>(static_cast<unsigned char>(current[i] - above[i]));
    }
    above.swap(current);
  }
  std::string packed;
  if (!compressor.Zlib(raw, packed)) return false;
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(w));
  PutBigEndian(header, static_cast<std::uint32_t>(h));
  // 8 bits, grey (0) or RGB (2), deflate, adaptive filtering, no interlace.
  header += std::string(grey ? "\x08\x00\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5);
  std::string file = "\x89PNG\r\n\x1a\n";
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", "");
  return WriteWholeFile(path, file);
}

class PngWriter : public PageSink {
 public:
  PngWriter(std::string dir, int dpi, int max_pages)
      : dir_(std::move(dir)), dpi_(dpi), max_pages_(max_pages) {}
  ~PngWriter() override { Drop(); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  Status BeginPage(const PageGeometry& g, const PageFont& font) override {
    ++page_;
    if (page_ > max_pages_) return Status::Ok();
    double px_per_unit = dpi_ / 1000.0;
    int w = static_cast<int>(std::ceil(g.width * px_per_unit));
    int h = static_cast<int>(std::ceil(g.height * px_per_unit));
    // The surface of the page before serves again when the paper is the same.
    if (surface_ != nullptr && (cairo_image_surface_get_width(surface_) != w ||
                                cairo_image_surface_get_height(surface_) != h)) {
      Drop();
    }
    if (surface_ == nullptr) surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr_ = cairo_create(surface_);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
      Status status = Status::Failure(std::string("cannot draw a preview page: ") +
                                      cairo_status_to_string(cairo_status(cr_)));
      Drop();
      return status;
    }
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_scale(cr_, px_per_unit * g.scale, px_per_unit * g.scale);
    SelectCairoFont(cr_, font);
    return Status::Ok();
  }
  void Text(const PlacedText& text) override {
    if (cr_ != nullptr) ShowCairoText(cr_, text);
  }
  Status EndPage() override {
    if (cr_ == nullptr) return Status::Ok();
    char name[32];
    std::snprintf(name, sizeof name, "page-%06d.png", page_);
    std::string path = dir_ + "/" + name;
    cairo_surface_flush(surface_);
    const bool written = WritePng(surface_, path, compressor_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    if (page_ >= max_pages_) Drop();  // no further page is drawn
    if (!written) return Status::Failure("cannot write the preview image " + path);
    files_.push_back(path);
    return Status::Ok();
  }
  Status Finish() override {
    Drop();
    return Status::Ok();
  }
  const std::vector<std::string>& Files() const override { return files_; }

 private:
  void Drop() {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    cr_ = nullptr;
    surface_ = nullptr;
  }

  std::string dir_;
  int dpi_;
  int max_pages_;
  int page_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::vector<std::string> files_;
  Compressor compressor_;
};

}  // namespace

std::unique_ptr<PageSink> MakePngWriter(const std::string& dir, int dpi, int max_pages,
                                        Status& status) {
  status = MakeFolder(dir);
  if (!status.ok()) return nullptr;
  return std::make_unique<PngWriter>(dir, dpi > 0 ? dpi : 100, max_pages);
}

}  // namespace tavir::report
