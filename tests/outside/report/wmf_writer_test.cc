// The metafile writer, read back by wmf2svg (libwmf), an independent reader of the format.
#include "outside/report/wmf_writer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "outside/report/code_page.h"
#include "support/pdf_text.h"
#include "support/scratch.h"

namespace tavir::report {
namespace {

using tavir::testing::CommandOutput;
using tavir::testing::ReadWholeFile;
using tavir::testing::ScratchDir;

TEST(WmfWriter, PagesReadBackWithTheirTexts) {
  ScratchDir dir;
  Status status;
  auto sink = MakeWmfWriter(dir.File("pages"), status);
  ASSERT_TRUE(sink) << status.text;
  PageFont font = ResolveFont("Draft 12cpi", 8, 0, 400);
  for (int page = 1; page <= 2; ++page) {
    status = sink->BeginPage(PageGeometry{14000, 11000, 1}, font);
    ASSERT_TRUE(status.ok()) << status.text;
    sink->Text(PlacedText{"Novedades de Retroactividad", 2104, 400, 0, false});
    sink->Text(PlacedText{"Pagina    " + std::to_string(page), 6594, 300, 0, false});
    sink->Text(PlacedText{"1,234,567", 8000, 2100, 0, true});
    sink->Text(PlacedText{"Total Empleado ....", 2000, 2300, 1500, false});
    status = sink->EndPage();
    ASSERT_TRUE(status.ok()) << status.text;
  }
  status = sink->Finish();
  ASSERT_TRUE(status.ok()) << status.text;
  ASSERT_EQ(sink->Files().size(), 2u);
  EXPECT_EQ(sink->Files()[0], dir.File("pages") + "/page-000001.wmf");

  for (int page = 1; page <= 2; ++page) {
    const std::string& wmf = sink->Files()[page - 1];
    std::string bytes = ReadWholeFile(wmf);
    ASSERT_GT(bytes.size(), 40u);
    // The placeable header's key and its 1000 units per inch.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]) | static_cast<unsigned char>(bytes[15]) << 8,
              1000);
    std::string svg_path = dir.File("page" + std::to_string(page) + ".svg");
    int status = -1;
    CommandOutput("wmf2svg -o '" + svg_path + "' '" + wmf + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << wmf;
    // The texts in drawing order; a text drawn with explicit advances comes as one element per
    // character.
    std::string svg = ReadWholeFile(svg_path), texts;
    std::regex element(R"(<text[^>]*>([^<]*)</text>)");
    for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
      texts += (*it)[1].str();
    }
    EXPECT_EQ(texts, "Novedades de RetroactividadPagina    " + std::to_string(page) +
                         "1,234,567Total Empleado ....")
        << svg;
  }
}

TEST(WmfWriter, TextsInWindows1252) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  const Case kCases[] = {
      {"Nomina", "Nomina"},
      {"N\xC3\xB3mina \xC3\x91"
       "and\xC3\xBA",
       "N\xF3mina \xD1"
       "and\xFA"},                                 // ó Ñ ú
      {"\xE2\x82\xAC 5", "\x80 5"},                // euro sign
      {"\xE2\x80\x9Cx\xE2\x80\x9D", "\x93x\x94"},  // curly quotes
      {"\xE4\xB8\xAD", "?"},                       // not in the code page
      {"a\xFF"
       "b",
       "a?b"},        // not UTF-8
      {"\xC3", "?"},  // cut sequence
  };
  for (const Case& c : kCases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

}  // namespace
}  // namespace tavir::report
