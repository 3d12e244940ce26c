// The novelty's figures as plain functions, as tables of cases: no database, no program. Under
// which concept and with which operation each concept mode writes a concept's novelty, when an
// accumulation novelty goes with it, and the NVN row a novelty's values make.
#include <gtest/gtest.h>

#include "methods/novelty_figures.h"
#include "outside/base/dates.h"

namespace tavir {
namespace {

// The list concept "C1  " and the retro concept "RT" go into every case, so the expected CPTO
// shows which of the two the mode picked. Without a mode the choice is not ok and CPTO stays
// empty, while OPERACION is still one blank.
TEST(NoveltyFigures, ConceptAndOperationByMode) {
  struct Case {
    const char* name;
    ConceptMode mode;
    ConceptParamTable params;
    bool ok;
    const char* cpto;
    const char* operacion;
  };
  const Case kCases[] = {
      {"group under the retro concept",
       ConceptMode::kGroupUnderRetroConcept,
       {},
       true,
       "RT  ",
       " "},
      {"retro concept only", ConceptMode::kRetroConceptOnly, {}, true, "RT  ", " "},
      {"each its own", ConceptMode::kGroupUnderOwnConcepts, {}, true, "C1  ", " "},
      {"additional", ConceptMode::kRetroConceptOnly, {{"Frt:NvAdicional", "S"}}, true, "RT  ", "2"},
      // The case of "S" counts for an additional novelty.
      {"additional, lower s",
       ConceptMode::kRetroConceptOnly,
       {{"Frt:NvAdicional", "s"}},
       true,
       "RT  ",
       " "},
      {"no mode", ConceptMode::kNone, {}, false, "", " "},
  };
  for (const Case& c : kCases) {
    // "RT" goes in unpadded and must come back as "RT  ", four characters wide, so the trailing
    // blanks in the expected values matter.
    const NoveltyChoice n = PrepareConceptNovelty(c.params, c.mode, "RT", "C1  ");
    EXPECT_EQ(n.ok, c.ok) << c.name;
    EXPECT_EQ(n.CPTO, c.cpto) << c.name;
    EXPECT_EQ(n.OPERACION, c.operacion) << c.name;
  }
}

TEST(NoveltyFigures, AccumulationNeedsAllFourParts) {
  const ConceptParamTable all{
      {"Frt:AnoAcu", "2024"}, {"Frt:MesAcu", "07"}, {"Frt:PerAcu", "1"}, {"Frt:CptAcu", "A1"}};
  const Accumulation a = AccumulationOf(all);
  EXPECT_TRUE(a.wanted);
  // The parts come back padded with blanks: the period to two characters, the concept to four.
  EXPECT_EQ(a.PERACU, "1 ");
  EXPECT_EQ(a.CPTACU, "A1  ");
  // Three parts are given and Frt:CptAcu is left out, which is enough to drop the accumulation.
  EXPECT_FALSE(
      AccumulationOf(
          ConceptParamTable{{"Frt:AnoAcu", "2024"}, {"Frt:MesAcu", "07"}, {"Frt:PerAcu", "1"}})
          .wanted);
  EXPECT_FALSE(AccumulationOf(ConceptParamTable{}).wanted);
}

TEST(NoveltyFigures, TheRowOfANovelty) {
  const PayrollPeriod period{"Q", "1", "2024", "07", "1"};
  EmpRecord emp;
  emp.EMPLEADO = "E1";
  emp.ATRIB1 = "A1";
  emp.ATRIB5 = "A5";
  emp.ATRIB8 = "A8";
  NoveltyFigures f;
  // The figures hold pointers to the period and the employee, so both locals must outlive the
  // NoveltyRecord call.
  f.period = &period;
  f.emp = &emp;
  f.secuencia = 7;
  f.codprt = "RT";
  f.codcpr = "C3";
  f.concepto = "R100";
  f.operacion = "5";
  f.horas = 240;
  f.valor = 600;
  f.fecha = ToDayNumber(2024, 7, 15);
  f.ano_acu = "2024";
  f.mes_acu = "08";
  f.per_acu = "2";
  NvnRecord n;
  // A row may be reused, so a field the employee leaves empty must be cleared, not kept.
  n.ATRIB2 = "left over from the row before";
  NoveltyRecord(f, n);
  // Joined in key order: "Q" + "1" + "2024" + "07" + "1" gives "Q12024071".
  EXPECT_EQ(n.TIPO_NOM + n.CLASE_NOM + n.ANO + n.MES + n.PRD,
            "Q1202407"
            "1");
  EXPECT_EQ(n.SECUENCIA, 7);
  EXPECT_EQ(n.CODPRT, "RT");
  EXPECT_EQ(n.CODCPR, "C3");
  EXPECT_EQ(n.EMPLEADO, "E1");
  EXPECT_EQ(n.CONCEPTO, "R100");
  EXPECT_EQ(n.OPERACION, "5");
  EXPECT_EQ(n.HORAS, 240);
  EXPECT_EQ(n.VALOR, 600);
  EXPECT_EQ(n.FECHA1, f.fecha);
  EXPECT_EQ(n.FECHA2, f.fecha);
  // Accumulation month 08 and period 2 differ from the payroll period's 07 and 1, so mixing up the
  // two sources would fail here.
  EXPECT_EQ(n.ANO_ACU + n.MES_ACU + n.PER_ACU, "2024082");
  EXPECT_EQ(n.ATRIB1 + n.ATRIB5 + n.ATRIB8, "A1A5A8");
  EXPECT_EQ(n.ATRIB2, "");
}

}  // namespace
}  // namespace tavir
