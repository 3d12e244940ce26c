/*
 * Checks the preview step that puts the report and its page images in a folder, tells the user
 * where, and returns whether to print. Display takes that verdict from a line of the input stream,
 * or from the default given to the constructor when there is no stream or it has ended.
 */
#include "outside/desk/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/scratch.h"

namespace tavir {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

TEST(Preview, PutsTheReportAndPagesInTheFolderAndSaysWhere) {
  ScratchDir scratch;
  WriteWholeFile(scratch.File("render.pdf"), "%PDF report");
  WriteWholeFile(scratch.File("page001.png"), "png1");
  WriteWholeFile(scratch.File("page002.png"), "png2");
  // The test names this folder but never creates it, so the preview has to make it before copying.
  std::string dir = scratch.File("preview");
  std::ostringstream out;
  PrintPreview preview(dir, nullptr, out, false);
  preview.Init({});
  EXPECT_FALSE(preview.Display(scratch.File("render.pdf"),
                               {scratch.File("page001.png"), scratch.File("page002.png")}));
  preview.Dispose();
  EXPECT_EQ(ReadWholeFile(dir + "/Novedades de Retroactividad.pdf"), "%PDF report");
  EXPECT_EQ(ReadWholeFile(dir + "/page002.png"), "png2");
  EXPECT_NE(out.str().find(dir), std::string::npos);
  EXPECT_EQ(out.str().find("Imprimir"), std::string::npos);  // nobody to ask
}

TEST(Preview, PagesAlreadyInTheFolderStay) {
  ScratchDir scratch;
  WriteWholeFile(scratch.File("r.pdf"), "%PDF");
  WriteWholeFile(scratch.File("page001.png"), "png1");
  std::ostringstream out;
  // The preview folder already holds the page, so its source and target are the same file; copying
  // it onto itself could fail or empty it.
  PrintPreview preview(scratch.path(), nullptr, out, true);
  EXPECT_TRUE(preview.Display(scratch.File("r.pdf"), {scratch.File("page001.png")}));
  EXPECT_EQ(ReadWholeFile(scratch.File("page001.png")), "png1");
}

TEST(Preview, AnswerFromTheTerminal) {
  struct Case {
    std::string answer;
    bool default_answer;
    bool expected;
  };
  const Case kCases[] = {
      {"s\n", false, true}, {"Si\n", false, true},
      {"n\n", true, false}, {"\n", true, false},  // the default of the question is no
      {"", true, true},  // end of input: nobody answered, the command line's answer stands
      {"", false, false},
  };
  for (const auto& c : kCases) {
    ScratchDir scratch;
    WriteWholeFile(scratch.File("r.pdf"), "%PDF");
    std::istringstream in(c.answer);
    std::ostringstream out;
    // An empty line and an ended input are different answers: with a default of true, the first
    // gives false and the second true.
    PrintPreview preview(scratch.File("p"), &in, out, c.default_answer);
    EXPECT_EQ(preview.Display(scratch.File("r.pdf"), {}), c.expected) << c.answer;
    EXPECT_NE(out.str().find("Imprimir el reporte? (s/N)"), std::string::npos);
  }
}

}  // namespace
}  // namespace tavir
