// The run's picture as SVG: well-formed (a real renderer, rsvg-convert, draws it), accessible
// (role, title and description with the figures in words), one bar per concept scaled to the
// largest, employees counted by the size of their adjustment, database texts escaped; and the
// comparison's picture with both sides and what changed for the employees.
#include "output/run_picture.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/pdf_text.h"
#include "support/png_image.h"
#include "support/scratch.h"
#include "support/servers.h"

namespace tavir {
namespace {

PrintedLine Line(std::string emp, std::string cpt, std::string desc, double ret) {
  PrintedLine l;
  l.EMPLEADO = std::move(emp);
  l.APENMB = "Nombre de " + l.EMPLEADO;
  l.CONCEPTO = std::move(cpt);
  l.DESCRIPCION = std::move(desc);
  l.VLRRETCPT = ret;
  return l;
}

std::vector<PrintedLine> Lines() {
  return {Line("100014", "R101", "Retroactivo Vacaciones", 212667),
          Line("100014", "R102", "<script>alert('x')</script> & \"y\"", 100000),
          Line("100023", "R101", "Retroactivo Vacaciones", 30800),
          Line("100023", "R102", "<script>alert('x')</script> & \"y\"", 0),
          Line("100031", "R101", "Retroactivo Vacaciones", 1500000),
          Line("100040", "R101", "Retroactivo Vacaciones", 0)};
}

int Count(const std::string& text, const std::string& re) {
  const std::regex r(re);
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), r), std::sregex_iterator()));
}

// Renders the SVG with librsvg; the PNG's path, or "" when it could not be drawn.
std::string Rendered(const std::string& svg, const testing::ScratchDir& dir, const char* name) {
  const std::string in = dir.File(std::string(name) + ".svg");
  const std::string out = dir.File(std::string(name) + ".png");
  testing::WriteWholeFile(in, svg);
  int status = 0;
  testing::CommandOutput("rsvg-convert -o '" + out + "' '" + in + "' 2>&1", &status);
  return status == 0 ? out : "";
}

TEST(RunPicture, DrawsConceptsAndEmployeesWithWordsForEachFigure) {
  const std::string svg = RunPictureSvg(Lines(), "Corrida 3: Q 1 2024/07/1", "g3");
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u) << svg;
  EXPECT_NE(svg.find(R"(role="img" aria-labelledby="g3-titulo g3-descripcion")"),
            std::string::npos);
  EXPECT_NE(svg.find("<title id=\"g3-titulo\">Corrida 3: Q 1 2024/07/1</title>"),
            std::string::npos);
  // The description says every figure the bars show.
  const std::regex desc("<desc id=\"g3-descripcion\">([^<]*)</desc>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, desc));
  const std::string words = m[1];
  EXPECT_NE(words.find("Reajuste total 1,843,467 en 6 líneas de 4 empleados."), std::string::npos)
      << words;
  EXPECT_NE(words.find("R101 Retroactivo Vacaciones: 1,743,467."), std::string::npos) << words;
  EXPECT_NE(words.find("R102 &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;y&quot;: "
                       "100,000."),
            std::string::npos)
      << words;
  EXPECT_NE(words.find("sin reajuste: 1 empleado."), std::string::npos) << words;
  // Six ranges of a round width up to the largest adjustment (1,500,000), empty ones too.
  for (const char* range :
       {"hasta 250,000: 1 empleado.", "más de 250,000 hasta 500,000: 1 empleado.",
        "más de 500,000 hasta 750,000: 0 empleados.",
        "más de 1,250,000 hasta 1,500,000: 1 empleado."}) {
    EXPECT_NE(words.find(range), std::string::npos) << range << " in " << words;
  }
  EXPECT_EQ(words.find("1,750,000"), std::string::npos) << words;
  // No text of the database reaches the picture unescaped.
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("'x'"), std::string::npos);
  // One bar per concept, the largest as long as the bar area; printable colours only.
  EXPECT_NE(svg.find(R"(<rect x="324" y=")"), std::string::npos);
  EXPECT_NE(svg.find(R"(width="422" height="16")"), std::string::npos) << svg;
  EXPECT_EQ(Count(svg, "height=\"16\" fill"), 2);
  EXPECT_EQ(Count(svg, "font-size=\"[0-9]\""), 0);  // no text under 10 units
}

bool RendererAvailable() {
  int status = 0;
  testing::CommandOutput("command -v rsvg-convert >/dev/null 2>&1", &status);
  return status == 0;
}

TEST(RunPicture, RendersAndPrintsNoLinesAsWords) {
  TAVIR_NEED_SERVER(RendererAvailable(), "rsvg-convert (librsvg2-bin)");
  testing::ScratchDir dir;
  const std::string png = Rendered(RunPictureSvg(Lines(), "Corrida 3"), dir, "corrida");
  ASSERT_FALSE(png.empty());
  testing::Image image;
  ASSERT_TRUE(testing::ReadPng(png, image));
  EXPECT_EQ(image.width, 960);
  EXPECT_GT(image.height, 400);
  const std::string none = RunPictureSvg({}, "Corrida 4");
  EXPECT_NE(none.find("La corrida no imprimió líneas."), std::string::npos);
  EXPECT_FALSE(Rendered(none, dir, "vacia").empty());
}

TEST(RunPicture, ComparisonShowsBothSidesAndWhatChangedForTheEmployees) {
  std::vector<PrintedLine> after = Lines();
  after[0].VLRRETCPT = 250000;                                         // 100014 gains
  after[4].VLRRETCPT = 1400000;                                        // 100031 loses
  after.erase(after.begin() + 5);                                      // 100040 is gone
  after.push_back(Line("100050", "R103", "Retroactivo Nuevo", 5000));  // 100050 and R103 come
  const std::string svg =
      ComparisonPictureSvg(Lines(), after, "corrida 3", "ahora", "Corrida 3 y ahora", "c3");
  const std::regex desc("<desc id=\"c3-descripcion\">([^<]*)</desc>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, desc));
  const std::string words = m[1];
  EXPECT_NE(words.find("Reajuste total: corrida 3 1,843,467; ahora 1,785,800; diferencia "
                       "-57,667."),
            std::string::npos)
      << words;
  EXPECT_NE(words.find("R101 Retroactivo Vacaciones: 1,743,467 y 1,680,800."), std::string::npos)
      << words;
  EXPECT_NE(words.find("R103 Retroactivo Nuevo: 0 y 5,000."), std::string::npos) << words;
  for (const char* s :
       {"con más reajuste: 1.", "con menos reajuste: 1.", "con el mismo reajuste: 1.",
        "solo en ahora: 1.", "solo en corrida 3: 1."}) {
    EXPECT_NE(words.find(s), std::string::npos) << s << " in " << words;
  }
  // The changed concept's figures are said in bold with their difference.
  EXPECT_NE(svg.find("1,743,467 → 1,680,800  (-62,667)"), std::string::npos);
  TAVIR_NEED_SERVER(RendererAvailable(), "rsvg-convert (librsvg2-bin)");
  testing::ScratchDir dir;
  EXPECT_FALSE(Rendered(svg, dir, "comparacion").empty());
}

}  // namespace
}  // namespace tavir
