// The search of a run's lines on the page: each word found, case and accents aside, in the
// employee's code or name or the concept's code or description; the codes given apart match
// exactly; the sums per concept and per employee add up to the sum of what was found; the sorts
// are stable and fold accents.
#include "serve/line_search.h"

#include <gtest/gtest.h>

namespace tavir {
namespace {

PrintedLine Line(const std::string& empleado, const std::string& nombre, const std::string& cpt,
                 const std::string& desc, double reajuste, double horas = 0) {
  PrintedLine l;
  l.EMPLEADO = empleado;
  l.APENMB = nombre;
  l.CONCEPTO = cpt;
  l.DESCRIPCION = desc;
  l.VLRRETCPT = reajuste;
  l.VLRTTLCPT = reajuste + 100;
  l.VLRPGDCPT = 100;
  l.HORPGDCPT = horas;
  return l;
}

const std::vector<PrintedLine> kLines = {
    Line("100008", "Acosta Acosta Natalia", "R101", "Retroactivo Vacaciones", 71133, 120),
    Line("100008", "Acosta Acosta Natalia", "R110", "Retroactivo Bono Vacacional", 500),
    Line("100014", "Castro Zapata Andrés", "R101", "Retroactivo Vacaciones", 212667, 120),
    Line("100014", "Castro Zapata Andrés", "R104", "Retroactivo Sueldo Básico", 3870533),
    Line("100021", "Ramírez Acosta Iván", "R104", "Retroactivo Sueldo Básico", 1000),
    Line("200100", "Núñez Peña Ñusta", "X200", "Otro concepto", 7),
};

std::vector<std::string> Found(const LineSearch& s) {
  std::vector<std::string> found;
  for (const PrintedLine* l : FindLines(kLines, s))
    found.push_back(l->EMPLEADO + " " + l->CONCEPTO);
  return found;
}

TEST(LineSearch, FoldsCaseAndAccents) {
  struct Case {
    std::string text, folded;
  };
  const Case kCases[] = {
      {"Castro Zapata Andrés", "castro zapata andres"},
      {"ÑANDÚ Ñusta", "nandu nusta"},
      {"ÁÉÍÓÚÜ áéíóúü Çç", "aeiouu aeiouu cc"},
      {"R101 × 2", "r101 × 2"},  // a sign that is no letter stays as it is
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(FoldForSearch(c.text), c.folded) << c.text;
}

TEST(LineSearch, FindsEveryWordInCodesNamesAndDescriptions) {
  struct Case {
    LineSearch search;
    std::vector<std::string> found;
  };
  const Case kCases[] = {
      {{"", "", ""},
       {"100008 R101", "100008 R110", "100014 R101", "100014 R104", "100021 R104", "200100 X200"}},
      // A name, wherever it stands in the name.
      {{"Acosta", "", ""}, {"100008 R101", "100008 R110", "100021 R104"}},
      // Part of a concept's code, in any case.
      {{"r10", "", ""}, {"100008 R101", "100014 R101", "100014 R104", "100021 R104"}},
      // Part of an employee's code.
      {{"0014", "", ""}, {"100014 R101", "100014 R104"}},
      // Without the accents a name has, and every word must be found.
      {{"andres  castro", "", ""}, {"100014 R101", "100014 R104"}},
      {{"ivan sueldo", "", ""}, {"100021 R104"}},
      {{"nusta", "", ""}, {"200100 X200"}},
      {{"acosta bono", "", ""}, {"100008 R110"}},
      // A description's word.
      {{"vacaciones", "", ""}, {"100008 R101", "100014 R101"}},
      // The codes given apart match exactly; with words, both hold.
      {{"", "100014", ""}, {"100014 R101", "100014 R104"}},
      {{"", "10001", ""}, {}},
      {{"", "", "r104"}, {"100014 R104", "100021 R104"}},
      {{"acosta", "", "R104"}, {"100021 R104"}},
      {{"nadie", "", ""}, {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Found(c.search), c.found)
        << "'" << c.search.words << "' " << c.search.empleado << " " << c.search.concepto;
  }
}

TEST(LineSearch, SumsPerConceptAndEmployeeAddUpToTheWhole) {
  const std::vector<const PrintedLine*> found = FindLines(kLines, {"", "", ""});
  const LineSum all = SumOf(found);
  EXPECT_EQ(all.lines, 6);
  EXPECT_DOUBLE_EQ(all.reajuste, 71133 + 500 + 212667 + 3870533 + 1000 + 7);
  EXPECT_DOUBLE_EQ(all.total, all.reajuste + 600);
  EXPECT_DOUBLE_EQ(all.horas, 240);
  for (const auto& sums : {SumsByConcept(found), SumsByEmployee(found)}) {
    LineSum added;
    for (const LineSum& s : sums) {
      added.lines += s.lines;
      added.reajuste += s.reajuste;
      added.pagado += s.pagado;
    }
    EXPECT_EQ(added.lines, all.lines);
    EXPECT_DOUBLE_EQ(added.reajuste, all.reajuste);
    EXPECT_DOUBLE_EQ(added.pagado, all.pagado);
  }
  const std::vector<LineSum> concepts = SumsByConcept(found);
  ASSERT_EQ(concepts.size(), 4u);  // R101, R110, R104, X200 in the order of their first line
  EXPECT_EQ(concepts[0].code, "R101");
  EXPECT_EQ(concepts[0].name, "Retroactivo Vacaciones");
  EXPECT_EQ(concepts[0].lines, 2);
  EXPECT_DOUBLE_EQ(concepts[0].reajuste, 71133 + 212667);
  EXPECT_EQ(concepts[2].code, "R104");
  const std::vector<LineSum> employees = SumsByEmployee(found);
  ASSERT_EQ(employees.size(), 4u);
  EXPECT_EQ(employees[1].code, "100014");
  EXPECT_EQ(employees[1].name, "Castro Zapata Andrés");
  EXPECT_DOUBLE_EQ(employees[1].reajuste, 212667 + 3870533);
}

TEST(LineSearch, SortsAreStableAndFoldAccents) {
  std::vector<const PrintedLine*> lines = FindLines(kLines, {"", "", ""});
  SortLines(lines, "nombre", false);
  std::vector<std::string> names;
  for (const PrintedLine* l : lines) names.push_back(l->EMPLEADO + " " + l->CONCEPTO);
  // Núñez sorts as "nunez", after Castro and before Ramírez; an employee's lines keep their order.
  EXPECT_EQ(names, (std::vector<std::string>{"100008 R101", "100008 R110", "100014 R101",
                                             "100014 R104", "200100 X200", "100021 R104"}));
  SortLines(lines, "reajuste", true);
  EXPECT_EQ(lines.front()->VLRRETCPT, 3870533);
  EXPECT_EQ(lines.back()->VLRRETCPT, 7);
  std::vector<LineSum> sums = SumsByEmployee(lines);
  SortSums(sums, "reajuste", true);
  EXPECT_EQ(sums.front().code, "100014");
  SortSums(sums, "nombre", false);
  EXPECT_EQ(sums.front().code, "100008");
  EXPECT_EQ(sums.back().code, "100021");
  // An order that is none of the columns leaves the rows as they are.
  const std::vector<LineSum> before = sums;
  SortSums(sums, "DROP TABLE", false);
  EXPECT_EQ(sums.front().code, before.front().code);
}

}  // namespace
}  // namespace tavir
