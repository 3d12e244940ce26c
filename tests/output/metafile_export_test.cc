/*
 * Runs ExportMetafiles on small files in a scratch folder and reads back from disk what it left
 * there. A copy is named by the base, a number of at least three digits and ".wmf"; the list
 * beside them, the base plus ".wsy", holds a header line and then the copies' full paths in order.
 * The tests set up the queued images and any leftovers first, make the call, then compare the
 * files byte for byte and, in most cases, the returned status, count and list name. Each test owns
 * its folder, so they can run in any order.
 */
#include "output/metafile_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace tavir {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

// The header line with its CRLF. Lists are compared as whole files, so a changed number or line
// ending here fails every test that expects a new list.
const std::string kHeader =
    "#REPORT,AT(365,1927,13313,8323),PAPER(256,14000,11000)#DETAIL,AT(,,,198)\r\n";

bool Exists(const std::string& p) { return std::filesystem::exists(p); }

TEST(ExportMetafiles, SkipsEmptyImagesAndNumbersCopiesConsecutively) {
  ScratchDir dir;
  WriteWholeFile(dir.File("p1.wmf"), "page one");
  WriteWholeFile(dir.File("p2.wmf"), "");
  WriteWholeFile(dir.File("p3.wmf"), "page three");
  std::string base = dir.File("OUT");
  MetafileExport done =
      ExportMetafiles({dir.File("p1.wmf"), dir.File("p2.wmf"), dir.File("p3.wmf")}, base);
  EXPECT_TRUE(done.status.ok()) << done.status.text;
  EXPECT_EQ(done.copies, 2);
  EXPECT_EQ(done.list, base + ".wsy");
  EXPECT_EQ(ReadWholeFile(base + "001.wmf"), "page one");
  // The number counts copies made, not places in the queue: the empty p2 takes none, so the third
  // image becomes 002.
  EXPECT_EQ(ReadWholeFile(base + "002.wmf"), "page three");
  EXPECT_FALSE(Exists(base + "003.wmf"));
  EXPECT_EQ(ReadWholeFile(base + ".wsy"), kHeader + base + "001.wmf\r\n" + base + "002.wmf\r\n");
}

// Pages the report already wrote at their copies' names are the copies: they are counted and
// listed, in order with the pages copied from elsewhere, and left as they are.
TEST(ExportMetafiles, PagesAlreadyAtTheirNamesAreTheirCopies) {
  ScratchDir dir;
  std::string base = dir.File("OUT");
  // Source and target are the same path for the first and third image, so opening the target for
  // writing before reading the source would empty the page.
  WriteWholeFile(base + "001.wmf", "page one");
  WriteWholeFile(dir.File("p2.wmf"), "page two");
  WriteWholeFile(base + "003.wmf", "page three");
  MetafileExport done =
      ExportMetafiles({base + "001.wmf", dir.File("p2.wmf"), base + "003.wmf"}, base);
  EXPECT_TRUE(done.status.ok()) << done.status.text;
  EXPECT_EQ(done.copies, 3);
  EXPECT_EQ(ReadWholeFile(base + "001.wmf"), "page one");
  EXPECT_EQ(ReadWholeFile(base + "002.wmf"), "page two");
  EXPECT_EQ(ReadWholeFile(base + "003.wmf"), "page three");
  EXPECT_EQ(ReadWholeFile(base + ".wsy"),
            kHeader + base + "001.wmf\r\n" + base + "002.wmf\r\n" + base + "003.wmf\r\n");
}

TEST(ExportMetafiles, NoImageWritesNothingAndKeepsAnOldList) {
  ScratchDir dir;
  std::string base = dir.File("OUT");
  WriteWholeFile(base + ".wsy", "old list\r\n");
  WriteWholeFile(dir.File("empty.wmf"), "");
  // Two ways to have nothing to copy: an empty queue, and a queue whose images are empty or
  // absent. Both run in one folder, so the old list must survive both calls.
  for (const std::vector<std::string>& queue :
       {std::vector<std::string>{}, {dir.File("empty.wmf"), dir.File("missing.wmf")}}) {
    MetafileExport done = ExportMetafiles(queue, base);
    EXPECT_EQ(done.copies, 0);
    EXPECT_EQ(done.list, "");
    EXPECT_FALSE(Exists(base + "001.wmf"));
    EXPECT_EQ(ReadWholeFile(base + ".wsy"), "old list\r\n");
  }
}

TEST(ExportMetafiles, TrailingBlanksOfTheBaseAreDropped) {
  ScratchDir dir;
  WriteWholeFile(dir.File("p1.wmf"), "x");
  std::string base = dir.File("OUT");
  // The base is a fixed text of 60 characters, blank-padded; the image name is right-trimmed too.
  std::string fixed = base + std::string(60 - base.size() % 60, ' ');
  // The padding runs to the next multiple of 60, so a base of 75 characters gets 45 blanks and one
  // of exactly 60 gets 60 more: there is always at least one blank to drop.
  ExportMetafiles({dir.File("p1.wmf") + "   "}, fixed);
  EXPECT_EQ(ReadWholeFile(base + "001.wmf"), "x");
  EXPECT_EQ(ReadWholeFile(base + ".wsy"), kHeader + base + "001.wmf\r\n");
}

TEST(ExportMetafiles, ReplacesCopiesAndTheListOfAnEarlierRun) {
  ScratchDir dir;
  std::string base = dir.File("OUT");
  // Longer than its replacement, so a copy that overwrote without truncating would leave a tail of
  // the old text.
  WriteWholeFile(base + "001.wmf", "old page one, longer than the new one");
  WriteWholeFile(base + "002.wmf", "old page two");
  WriteWholeFile(base + ".wsy", "old list with more lines\r\na\r\nb\r\nc\r\n");
  WriteWholeFile(dir.File("p1.wmf"), "new");
  ExportMetafiles({dir.File("p1.wmf")}, base);
  EXPECT_EQ(ReadWholeFile(base + "001.wmf"), "new");
  EXPECT_EQ(ReadWholeFile(base + "002.wmf"), "old page two");  // higher numbers stay
  EXPECT_EQ(ReadWholeFile(base + ".wsy"), kHeader + base + "001.wmf\r\n");
}

// A long report: the copies keep the pages' order and their numbers skip nothing, however the
// work on them is shared out; a missing image (an unreadable page) takes no number either.
TEST(ExportMetafiles, ALongReportKeepsItsOrderPastEmptyAndMissingImages) {
  ScratchDir dir;
  std::vector<std::string> images;
  std::vector<std::string> kept;  // the contents the copies must show, in order
  for (int i = 1; i <= 300; ++i) {
    const std::string image = dir.File("page-" + std::to_string(i) + ".wmf");
    // Queued before the skip below, so the missing pages are still in the queue the export
    // receives.
    images.push_back(image + "  ");  // the queue's rows are right-trimmed
    if (i % 11 == 0) continue;       // never written
    const std::string text = i % 7 == 0 ? "" : "page " + std::to_string(i);
    WriteWholeFile(image, text);
    if (!text.empty()) kept.push_back(text);
  }
  // Of the 300 pages 27 are missing and 39 empty, which leaves 234 copies. Page 6 is copy 006,
  // page 8 is 007 and page 12 is 010.
  const std::string base = dir.File("OUT");
  MetafileExport done = ExportMetafiles(images, base);
  EXPECT_TRUE(done.status.ok()) << done.status.text;
  ASSERT_EQ(done.copies, static_cast<int>(kept.size()));
  std::string list = kHeader;
  for (std::size_t n = 0; n < kept.size(); ++n) {
    char number[24];
    std::snprintf(number, sizeof number, "%03zu", n + 1);
    EXPECT_EQ(ReadWholeFile(base + number + ".wmf"), kept[n]) << number;
    list += base + number + ".wmf\r\n";
  }
  EXPECT_EQ(ReadWholeFile(base + ".wsy"), list);
}

TEST(ExportMetafiles, AFolderThatDoesNotExistIsReported) {
  ScratchDir dir;
  WriteWholeFile(dir.File("p1.wmf"), "page one");
  WriteWholeFile(dir.File("p2.wmf"), "page two");
  const std::string base = dir.File("nodir/NOV");
  MetafileExport done = ExportMetafiles({dir.File("p1.wmf"), dir.File("p2.wmf")}, base);
  EXPECT_FALSE(done.status.ok());
  // Both pages fail here, but the message must name the first copy.
  EXPECT_NE(done.status.text.find(base + "001.wmf"), std::string::npos) << done.status.text;
  EXPECT_EQ(done.list, "");
  // The export must not create the missing folder itself.
  EXPECT_FALSE(Exists(dir.File("nodir")));
}

}  // namespace
}  // namespace tavir
