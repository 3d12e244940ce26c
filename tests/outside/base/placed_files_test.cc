/*
 * Follows numbered files from Write to their end, which is either Keep or removal. Write returns
 * the path, or an empty string when it placed nothing, and it places nothing more after Keep or
 * RemoveAll. Files not kept are removed when the object is destroyed. Names come from the function
 * given to the constructor, so the tests can put a file in the way beforehand.
 */
#include "outside/base/placed_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/scratch.h"

namespace tavir {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

bool Exists(const std::string& p) { return std::filesystem::exists(p); }

std::unique_ptr<PlacedFiles> PagesIn(const ScratchDir& dir) {
  // The base path is captured by value, so the naming function stays valid after this call
  // returns.
  return std::make_unique<PlacedFiles>(
      [base = dir.File("OUT")](int n) { return base + std::to_string(n) + ".wmf"; });
}

// A name that is taken keeps its file: that page is not placed, and removing the placed pages
// leaves it too.
TEST(PlacedFiles, WritesOnlyFreeNamesAndRemovesOnlyWhatItWrote) {
  ScratchDir dir;
  WriteWholeFile(dir.File("OUT2.wmf"), "an earlier run's page");
  auto placed = PagesIn(dir);
  EXPECT_EQ(placed->Write(1, "page one"), dir.File("OUT1.wmf"));
  EXPECT_EQ(placed->Write(2, "page two"), "");
  EXPECT_EQ(ReadWholeFile(dir.File("OUT1.wmf")), "page one");
  EXPECT_EQ(ReadWholeFile(dir.File("OUT2.wmf")), "an earlier run's page");
  placed->RemoveAll();
  EXPECT_FALSE(Exists(dir.File("OUT1.wmf")));
  EXPECT_TRUE(Exists(dir.File("OUT2.wmf")));
  // Nothing more is written once removed.
  EXPECT_EQ(placed->Write(3, "page three"), "");
  EXPECT_FALSE(Exists(dir.File("OUT3.wmf")));
}

TEST(PlacedFiles, KeptFilesStayAndTheEndRemovesThoseNotKept) {
  ScratchDir dir;
  {
    // The inner block ends the object's life before the checks, so they also see what its
    // destructor did.
    auto kept = PagesIn(dir);
    ASSERT_FALSE(kept->Write(1, "kept").empty());
    kept->Keep();
    EXPECT_EQ(kept->Write(2, "after"), "");
    // After Keep this removes nothing: page 1 outlasts both this call and the destructor.
    kept->RemoveAll();
  }
  EXPECT_EQ(ReadWholeFile(dir.File("OUT1.wmf")), "kept");
  EXPECT_FALSE(Exists(dir.File("OUT2.wmf")));
  {
    auto dropped = PagesIn(dir);
    ASSERT_FALSE(dropped->Write(3, "dropped").empty());
  }
  EXPECT_FALSE(Exists(dir.File("OUT3.wmf")));
  EXPECT_EQ(ReadWholeFile(dir.File("OUT1.wmf")), "kept");
}

TEST(PlacedFiles, AFolderThatIsMissingPlacesNothing) {
  ScratchDir dir;
  // Write does not create the missing folder; it reports the failure through the empty name.
  PlacedFiles placed([&dir](int n) { return dir.File("nodir/OUT") + std::to_string(n); });
  EXPECT_EQ(placed.Write(1, "page"), "");
}

// Which numbers were written is known after they were kept, and forgotten once they are removed.
TEST(PlacedFiles, TellsWhichNumbersItHolds) {
  ScratchDir dir;
  WriteWholeFile(dir.File("OUT2.wmf"), "an earlier run's page");
  auto placed = PagesIn(dir);
  // Number 2 is refused because its name is taken, so the numbers held are 1, 3 and 4. Holds must
  // therefore look at each number, not just at the highest one written.
  for (int n = 1; n <= 4; ++n) (void)placed->Write(n, "page");
  placed->Keep();
  EXPECT_TRUE(placed->Holds(1));
  EXPECT_FALSE(placed->Holds(2));
  EXPECT_TRUE(placed->Holds(3));
  EXPECT_TRUE(placed->Holds(4));
  EXPECT_FALSE(placed->Holds(5));
  EXPECT_EQ(placed->NameOf(3), dir.File("OUT3.wmf"));
  auto removed = PagesIn(dir);
  (void)removed->Write(7, "page");
  removed->RemoveAll();
  EXPECT_FALSE(removed->Holds(7));
  EXPECT_FALSE(Exists(dir.File("OUT7.wmf")));
}

}  // namespace
}  // namespace tavir
