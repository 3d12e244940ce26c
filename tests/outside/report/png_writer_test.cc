// The preview images, read back by libpng, a reader independent of their writer.
#include "outside/report/png_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_image.h"
#include "support/scratch.h"

namespace tavir::report {
namespace {

using tavir::testing::Image;
using tavir::testing::ReadPng;
using tavir::testing::ScratchDir;

TEST(PngWriter, FirstPagesReadBackWithTheirTexts) {
  ScratchDir dir;
  Status status;
  auto sink = MakePngWriter(dir.File("png"), 100, 3, status);
  ASSERT_TRUE(sink) << status.text;
  PageFont font = ResolveFont("Draft 12cpi", 8, 0, 400);
  for (int page = 1; page <= 4; ++page) {
    status = sink->BeginPage(PageGeometry{14000, 11000, 1}, font);
    ASSERT_TRUE(status.ok()) << status.text;
    // A text near the top left corner on every page, and one at the right on the second.
    sink->Text(PlacedText{"Novedades de Retroactividad", 1000, 1000, 0, false});
    if (page == 2) sink->Text(PlacedText{"1,234,567", 12000, 5000, 0, true});
    status = sink->EndPage();
    ASSERT_TRUE(status.ok()) << status.text;
  }
  status = sink->Finish();
  ASSERT_TRUE(status.ok()) << status.text;
  // Only the first three pages are drawn, each on a blank page (nothing of the one before).
  ASSERT_EQ(sink->Files().size(), 3u);
  EXPECT_EQ(sink->Files()[1], dir.File("png") + "/page-000002.png");

  for (int page = 1; page <= 3; ++page) {
    Image image;
    ASSERT_TRUE(ReadPng(sink->Files()[page - 1], image)) << sink->Files()[page - 1];
    // 14 by 11 inches at 100 dots per inch.
    EXPECT_EQ(image.width, 1400);
    EXPECT_EQ(image.height, 1100);
    EXPECT_GT(image.DarkIn(95, 85, 400, 105), 50) << "page " << page;
    EXPECT_EQ(image.DarkIn(0, 0, 1400, 60), 0) << "page " << page;
    const int right_number = image.DarkIn(1100, 485, 1205, 505);
    if (page == 2) {
      EXPECT_GT(right_number, 20);
    } else {
      EXPECT_EQ(right_number, 0);
    }
  }
}

TEST(PngWriter, ColouredTextKeepsItsColour) {
  ScratchDir dir;
  Status status;
  auto sink = MakePngWriter(dir.File("png"), 100, 1, status);
  ASSERT_TRUE(sink) << status.text;
  // Red, as the application keeps colours (0x00BBGGRR).
  PageFont font = ResolveFont("Draft 12cpi", 8, 0x0000FF, 700);
  status = sink->BeginPage(PageGeometry{14000, 11000, 1}, font);
  ASSERT_TRUE(status.ok()) << status.text;
  sink->Text(PlacedText{"Novedades de Retroactividad", 1000, 1000, 0, false});
  status = sink->EndPage();
  ASSERT_TRUE(status.ok()) << status.text;
  status = sink->Finish();
  ASSERT_TRUE(status.ok()) << status.text;
  ASSERT_EQ(sink->Files().size(), 1u);
  Image image;
  ASSERT_TRUE(ReadPng(sink->Files()[0], image));
  int red = 0;
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    if (image.rgb[i] > 200 && image.rgb[i + 1] < 80 && image.rgb[i + 2] < 80) ++red;
  }
  EXPECT_GT(red, 50);
}

}  // namespace
}  // namespace tavir::report
