// Test helper: a PNG image read back by libpng, a reader independent of the preview's writer.
#pragma once

#include <string>
#include <vector>

namespace tavir::testing {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Pixels darker than mid grey in the rectangle [x0, x1) x [y0, y1).
  int DarkIn(int x0, int y0, int x1, int y1) const;
  // True when every pixel of column x in rows [y0, y1) is nearly white.
  bool BlankColumn(int x, int y0, int y1) const;
};

// Reads the PNG file at path as 8-bit RGB; false when it cannot be read.
bool ReadPng(const std::string& path, Image& out);

}  // namespace tavir::testing
