/*
 * Runs the file helpers on real files inside scratch folders and checks both their results and
 * what is left on disk. Failures come back as values: an empty name, false or nullopt. The
 * temporary folder tests set TMPDIR first, because MakePrivateTempDir takes its parent folder from
 * it.
 */
#include "outside/base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/scratch.h"

namespace tavir {
namespace {

using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::WriteWholeFile;

TEST(Files, PrivateTempDirIsUnderTmpdirAndOnlyForTheUser) {
  ScratchDir scratch;
  ScopedEnv tmpdir("TMPDIR", scratch.path());
  std::string dir = MakePrivateTempDir("tavir-preview");
  ASSERT_FALSE(dir.empty());
  // Searching backwards from position 0 can match only there, so this tests that dir starts with
  // the prefix.
  EXPECT_EQ(dir.rfind(scratch.path() + "/tavir-preview-", 0), 0u) << dir;
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A second call with the same prefix must not hand out the folder already in use.
  EXPECT_NE(MakePrivateTempDir("tavir-preview"), dir);
}

TEST(Files, PrivateTempDirFailsWhenTmpdirIsMissing) {
  ScopedEnv tmpdir("TMPDIR", "/nonexistent/tavir");
  EXPECT_EQ(MakePrivateTempDir("x"), "");
}

TEST(Files, RemoveTreeRemovesNestedFolders) {
  ScratchDir scratch;
  std::string top = scratch.File("top");
  std::filesystem::create_directories(top + "/a/b");
  WriteWholeFile(top + "/a/b/page001.png", "png");
  RemoveTree(top);
  EXPECT_FALSE(std::filesystem::exists(top));
  RemoveTree(top);  // already gone: nothing happens
  // The empty name MakePrivateTempDir returns on failure can be passed here too.
  RemoveTree("");
}

TEST(Files, FileSizeOfReadableFilesOnly) {
  ScratchDir scratch;
  WriteWholeFile(scratch.File("five"), "12345");
  WriteWholeFile(scratch.File("empty"), "");
  EXPECT_EQ(FileSize(scratch.File("five")), 5u);
  // An empty file has size 0, which callers must tell apart from nullopt for a missing file or a
  // folder.
  EXPECT_EQ(FileSize(scratch.File("empty")), 0u);
  EXPECT_EQ(FileSize(scratch.File("missing")), std::nullopt);
  EXPECT_EQ(FileSize(scratch.path()), std::nullopt);
}

TEST(Files, CopyFileReplacesTheTarget) {
  ScratchDir scratch;
  WriteWholeFile(scratch.File("from"), "new report");
  // The old target is longer than the source, so bytes left over from it would show.
  WriteWholeFile(scratch.File("to"), "an older and longer report");
  ASSERT_TRUE(CopyFile(scratch.File("from"), scratch.File("to")));
  EXPECT_EQ(ReadWholeFile(scratch.File("to")), "new report");
  // Copying a file onto itself must succeed without emptying it, as truncating the target before
  // reading would do.
  EXPECT_TRUE(CopyFile(scratch.File("from"), scratch.File("from")));
  EXPECT_EQ(ReadWholeFile(scratch.File("from")), "new report");
  EXPECT_FALSE(CopyFile(scratch.File("missing"), scratch.File("to2")));
  EXPECT_FALSE(CopyFile(scratch.File("from"), scratch.File("no/such/folder/to")));
}

TEST(Files, LinkOrCopyFileReplacesTheTargetAndOutlivesTheSource) {
  ScratchDir scratch;
  WriteWholeFile(scratch.File("page"), "page image");
  WriteWholeFile(scratch.File("copy"), "an older and longer page image");
  ASSERT_TRUE(LinkOrCopyFile(scratch.File("page"), scratch.File("copy")));
  EXPECT_TRUE(LinkOrCopyFile(scratch.File("page"), scratch.File("page")));
  // The data must survive the loss of its first name. A hard link or a real copy passes; a
  // symbolic link would be left dangling.
  std::filesystem::remove(scratch.File("page"));
  EXPECT_EQ(ReadWholeFile(scratch.File("copy")), "page image");
  EXPECT_FALSE(LinkOrCopyFile(scratch.File("missing"), scratch.File("copy2")));
  EXPECT_FALSE(LinkOrCopyFile(scratch.File("copy"), scratch.File("no/such/folder/to")));
}

}  // namespace
}  // namespace tavir
