// The run journal's block of lines reads back exactly what was appended: texts that repeat the
// line above or the concept's last line, blank texts, texts that need quoting, and numbers whose
// bits differ only slightly or in sign.
#include "output/lines_csv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavir {
namespace {

PrintedLine Line(std::string emp, std::string name, std::string cpt, std::string desc, double base,
                 double ret) {
  PrintedLine l;
  l.EMPLEADO = std::move(emp);
  l.APENMB = std::move(name);
  l.CONCEPTO = std::move(cpt);
  l.DESCRIPCION = std::move(desc);
  l.FCTBSC = 1;
  l.SLRANT = 30208.333333333332;
  l.SLRACT = base;
  l.HORANTCPT = 40;
  l.HORACTCPT = 80;
  l.HORPGDCPT = 120;
  l.VLRPGDCPT = 3625000;
  l.VLRTTLCPT = 3837667;
  l.VLRRETCPT = ret;
  return l;
}

void Put(CompactLinesBlock& block, const PrintedLine& l) {
  RunState rs;
  rs.LOC.APENMB = l.APENMB;
  rs.RTR.CONCEPTO = l.CONCEPTO;
  rs.RTR.DESCRIPCION = l.DESCRIPCION;
  rs.RTR.FCTBSC = l.FCTBSC;
  rs.RTR.SLRANT = l.SLRANT;
  rs.RTR.SLRACT = l.SLRACT;
  rs.RTR.HORANTCPT = l.HORANTCPT;
  rs.RTR.HORACTCPT = l.HORACTCPT;
  rs.RTR.HORPGDCPT = l.HORPGDCPT;
  rs.RTR.VLRPGDCPT = l.VLRPGDCPT;
  rs.RTR.VLRTTLCPT = l.VLRTTLCPT;
  rs.RTR.VLRRETCPT = l.VLRRETCPT;
  block.Append(l.EMPLEADO, rs);
}

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(CompactLinesBlock, ReadsBackEveryLineExactly) {
  const double next = std::nextafter(32866.666666666664, 1e9);
  const std::vector<PrintedLine> lines = {
      Line("100014", "Castro Zapata Andrés", "R101", "Retroactivo Vacaciones", 32866.666666666664,
           212667),
      Line("100014", "Castro Zapata Andrés", "R102", "Aumento, \"Vacac.\"", next, 212667),
      Line("100014", "", "R101", "", next, -0.0),  // blank name after a name, blank description
      Line("100015", "", "R101", "Retroactivo Vacaciones", 0.0, 0.0),  // blank name repeated
      Line("=", "=", "R101", "Retroactivo Vacaciones", 0.0,
           std::numeric_limits<double>::denorm_min()),
      Line("100016", "Linea\r\nDos", "R103", "Retroactivo Vacaciones", 1e300, 5),
  };
  for (std::size_t cut : {std::size_t{1}, std::size_t{3}, lines.size()}) {
    // Blocks of `cut` lines, each read on its own, give back the lines in order.
    std::vector<PrintedLine> back;
    CompactLinesBlock block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Put(block, lines[i]);
      if (block.lines() == cut || i + 1 == lines.size()) {
        ASSERT_TRUE(ParseCompactLines(block.text(), back)) << block.text();
        block.Clear();
      }
    }
    ASSERT_EQ(back.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const PrintedLine &a = lines[i], &b = back[i];
      EXPECT_EQ(b.EMPLEADO, a.EMPLEADO) << cut << " " << i;
      EXPECT_EQ(b.APENMB, a.APENMB) << cut << " " << i;
      EXPECT_EQ(b.CONCEPTO, a.CONCEPTO) << cut << " " << i;
      EXPECT_EQ(b.DESCRIPCION, a.DESCRIPCION) << cut << " " << i;
      EXPECT_EQ(Bits(b.SLRACT), Bits(a.SLRACT)) << cut << " " << i;
      EXPECT_EQ(Bits(b.VLRRETCPT), Bits(a.VLRRETCPT)) << cut << " " << i;
      EXPECT_EQ(Bits(b.SLRANT), Bits(a.SLRANT)) << cut << " " << i;
      EXPECT_EQ(Bits(b.FCTBSC), Bits(a.FCTBSC)) << cut << " " << i;
    }
  }
}

TEST(CompactLinesBlock, ARepeatWithoutItsReferenceIsRefused) {
  std::vector<PrintedLine> back;
  for (const char* bad : {",Nombre,R1,D,#3ff,#0,#0,#0,#0,#0,#0,#0,#0\r\n",   // no line above
                          "E,Nombre,R1,,#3ff,#0,#0,#0,#0,#0,#0,#0,#0\r\n",    // no R1 before
                          "E,Nombre,R1,D,#3ff,#0,#0,#0,#0,#0,#0,#0\r\n"}) {  // 12 fields
    EXPECT_FALSE(ParseCompactLines(bad, back)) << bad;
  }
}

}  // namespace
}  // namespace tavir
