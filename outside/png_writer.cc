// Preview images: each of the first pages drawn on a cairo image surface and written as PNG when
// the page ends. Only one page's image exists at a time.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/cairo_text.h"
#include "outside/page_sink.h"

namespace tavir::report {
namespace {

// A non-null cr_ means a page is being drawn: BeginPage sets it, and Text and EndPage do nothing
// without it, so pages past the limit pass through as successes.
class PngWriter : public PageSink {
 public:
  PngWriter(std::string dir, int dpi, int max_pages)
      : dir_(std::move(dir)), dpi_(dpi), max_pages_(max_pages) {}
  ~PngWriter() override { Drop(); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  bool BeginPage(const PageGeometry& g, const PageFont& font, std::string& error) override {
    ++page_;
    // The count goes on past the limit; with max_pages_ 0 or less no page is drawn.
    if (page_ > max_pages_) return true;
    // Page units are thousandths of an inch: a width of 10990 at 150 dpi gives 1648.5, rounded up
    // to 1649 pixels so the edge is not cut off.
    double px_per_unit = dpi_ / 1000.0;
    int w = static_cast<int>(std::ceil(g.width * px_per_unit));
    int h = static_cast<int>(std::ceil(g.height * px_per_unit));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr_ = cairo_create(surface_);
    // cairo_create on a failed surface returns a context carrying that error, so this one check
    // covers both calls.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
      error =
          std::string("cannot draw a preview page: ") + cairo_status_to_string(cairo_status(cr_));
      Drop();
      return false;
    }
    // A new RGB24 image starts out black, hence the white fill.
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_scale(cr_, px_per_unit * g.scale, px_per_unit * g.scale);
    SelectCairoFont(cr_, font);
    return true;
  }
  void Text(const PlacedText& text) override {
    if (cr_ != nullptr) ShowCairoText(cr_, text);
  }
  bool EndPage(std::string& error) override {
    if (cr_ == nullptr) return true;
    char name[32];
    std::snprintf(name, sizeof name, "page-%06d.png", page_);
    std::string path = dir_ + "/" + name;
    cairo_surface_flush(surface_);
    cairo_status_t st = cairo_surface_write_to_png(surface_, path.c_str());
    // The image is released before the status is looked at, so a failed write frees it too.
    Drop();
    if (st != CAIRO_STATUS_SUCCESS) {
      error = "cannot write the preview image " + path + ": " + cairo_status_to_string(st);
      return false;
    }
    // Only images written successfully are listed.
    files_.push_back(path);
    return true;
  }
  bool Finish(std::string&) override {
    // A page begun but not ended is discarded unwritten.
    Drop();
    return true;
  }
  const std::vector<std::string>& Files() const override { return files_; }

 private:
  void Drop() {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    // Nulling both pointers lets Drop run again, as it does in the destructor after Finish.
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
};

}  // namespace

std::unique_ptr<PageSink> MakePngWriter(const std::string& dir, int dpi, int max_pages,
                                        std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    error = "cannot create the folder " + dir + ": " + ec.message();
    return nullptr;
  }
  // A dpi of zero or less becomes 100.
  return std::make_unique<PngWriter>(dir, dpi > 0 ? dpi : 100, max_pages);
}

}  // namespace tavir::report
