/*
 * Checks the fallback of PutOnClipboard when no clipboard can be reached: the text is written to a
 * file under TMPDIR and the returned message says where. The environment is set before each call
 * to force that path.
 */
#include "outside/desk/clipboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scratch.h"

namespace tavir {
namespace {

using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::ScratchDir;

TEST(Clipboard, WithoutADisplayTheTextGoesToAPrivateFile) {
  ScratchDir scratch;
  ScopedEnv tmpdir("TMPDIR", scratch.path());
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  // The double spaces, leading blank and doubled quote must reach the file unchanged.
  const std::string statement = " SELECT * FROM EMP  WHERE  EMP.APELLIDO = 'O''Neill'";
  std::string where = PutOnClipboard(statement);
  const std::string prefix = "la sentencia se escribio en ";
  // With a start position of 0, rfind can match only at the beginning, so this tests a prefix; the
  // rest of the message is the path.
  ASSERT_EQ(where.rfind(prefix, 0), 0u) << where;
  std::string path = where.substr(prefix.size());
  EXPECT_EQ(path.rfind(scratch.path() + "/tavir-clipboard-", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".sql");
  EXPECT_EQ(ReadWholeFile(path), statement);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Only the owner may read or write the file, since a statement can carry personal data such as a
  // surname.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Clipboard, ADisplayWithoutAClipboardToolAlsoWritesTheFile) {
  ScratchDir scratch;
  ScopedEnv tmpdir("TMPDIR", scratch.path());
  ScopedEnv display("DISPLAY", ":0");
  ScopedEnv path("PATH", scratch.path());  // none of xclip, xsel, wl-copy
  EXPECT_EQ(PutOnClipboard("x").rfind("la sentencia se escribio en ", 0), 0u);
}

}  // namespace
}  // namespace tavir
