/*
 * Loads a PNG into packed RGB rows through libpng's simplified API and measures darkness in it,
 * with pixel (x, y) at byte (y * width + x) * 3.
 */
#include "support/png_image.h"

#include <png.h>

#include <algorithm>

namespace tavir::testing {

int Image::DarkIn(int x0, int y0, int x1, int y1) const {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // The channel sum is compared with 384, so pure red (255) counts as dark.
      if (p[0] + p[1] + p[2] < 3 * 128) ++n;
    }
  }
  return n;
}

bool Image::BlankColumn(int x, int y0, int y1) const {
  if (x < 0 || x >= width) return true;
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    if (p[0] + p[1] + p[2] < 3 * 230) return false;
  }
  return true;
}

bool ReadPng(const std::string& path, Image& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from the format.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

}  // namespace tavir::testing
