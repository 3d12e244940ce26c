// The retroactive value as plain functions, as tables of cases: no database, no program. Every
// type code's formula on the same figures (as the end-to-end cases of calc_valor_rtr_test.cc work
// them by hand), the formula with its figures put in, the factors and their defaults, and the
// adjustment with its roundings and the day factor.
#include <gtest/gtest.h>

#include "methods/calc_valor_rtr.h"

namespace tavir {
namespace {

// Ant 100 and Act 120 a day, 8 hours a day, factor 1, 15 days before and after the change, 1500
// paid for 100 hours; a seniority row of 10 % with the interest factor 100.
RetroFigures Figures() {
  RetroFigures x;
  x.ant = 100;
  x.act = 120;
  x.hd = 8;
  x.f = 1;
  x.da = 15;
  x.dd = 15;
  x.pag = 1500;
  x.hpag = 100;
  x.PagoHoras = 100;
  x.SLRANT = 12.5;
  x.SLRACT = 15;
  x.FACTDIASPAG = 15;
  x.FACTORPGD = 0.1;
  x.FCTINT = 100;
  x.pct = 10;
  return x;
}

TEST(CalcValorRtr, EachTypeCodesFormula) {
  struct Case {
    const char* code;
    double horant, horact, horpgd, vlrpgd, total;
    const char* figures;  // the formula with the figures put in
  };
  const Case kCases[] = {
      {"V", 120, 120, 100, 1500, 3300, "(15 x 100 + 15 x 120) x 1"},
      {"DF", 120, 120, 100, 1500, 3300, "(15 x 100 + 15 x 120) x 1"},
      {"VU", 0, 120, 100, 1500, 300, "(120 - 100) x 15 x 1 + 0"},
      // VN: the paid value is the paid hours at the old hourly salary.
      {"VN", 120, 120, 100, 1250, 3300, "(15 x 100 + 15 x 120) x 1"},
      {"H", 0, 15, 100, 1500, 20, "(120 - 100) x 1"},
      {"P", 0, 0.1, 100, 1500, 1650, "1500 x 0.1 + 1500"},
      {"T", 120, 120, 100, 1500, 330, "10 / 100 x (15 x 100 + 15 x 120) x 100 / 100 x 1"},
      {"TN", 0, 0.1, 100, 0, 60, "10 / 100 x (120 - 100) x (15 + 15) x 100 / 100 x 1"},
      {"DS", 120, 120, 100, 0, 600, "(120 - 100) x (15 + 15) x 1"},
      {"DD", 120, 0, 100, 0, 300, "(120 - 100) x 15 x 1"},
      {"HE", 0, 0, 100, 1500, 150, "1500 x 1 / 10"},
      {"PV", 0, 0, 100, 1500, 1800, "120 x 1500 / 100 x 1"},
      // BV: the paid value per paid day (1500 / 12.5) over the 15 days after: 1800.
      {"BV", 0, 0, 100, 1800, 2160, "120 x (1500 / (100 / 8) x 15 x 1) / 100 x 1"},
      {"CW", 0, 120, 100, 0, 300, "15 x (120 - 100) x 1"},
      // A code the run does not list: the paid days at the new daily salary.
      {"ZZ", 0, 100, 100, 1500, 1500, "100 / 8 x 120 x 1"},
  };
  const RetroFigures x = Figures();
  for (const Case& c : kCases) {
    const RetroValue v = CalcValorRtr(c.code, c.code, x, false);
    EXPECT_EQ(v.HORANTCPT, c.horant) << c.code;
    EXPECT_EQ(v.HORACTCPT, c.horact) << c.code;
    EXPECT_EQ(v.HORPGDCPT, c.horpgd) << c.code;
    EXPECT_EQ(v.VLRPGDCPT, c.vlrpgd) << c.code;
    EXPECT_EQ(v.VLRTTLCPT, c.total) << c.code;
    EXPECT_EQ(v.TotalPago.has_value(), std::string(c.code) == "BV") << c.code;
    EXPECT_TRUE(v.trace.empty()) << c.code;
    const FormulaUsed f = RetroFormula("R100 ", c.code, x, v.VLRTTLCPT);
    EXPECT_EQ(f.concepto, "R100");
    EXPECT_EQ(f.figures, c.figures) << c.code;
    EXPECT_EQ(f.value, c.total) << c.code;
  }
}

TEST(CalcValorRtr, CodesAndTheEmployeesEnd) {
  EXPECT_EQ(RetroCode("vu  "), "VU");
  EXPECT_EQ(RetroCode(" v"), " V");
  struct Case {
    const char* code;
    double paid;
    bool ends;
  };
  const Case kCases[] = {
      {"VN", 0, true}, {"BV", -1, true}, {"VN", 0.01, false}, {"V", 0, false}, {"DS", 0, false}};
  for (const Case& c : kCases) EXPECT_EQ(EndsEmployee(c.code, c.paid), c.ends) << c.code;
}

TEST(CalcValorRtr, FactorsAndTheirDefaults) {
  struct Case {
    const char* name;
    ConceptParamTable params;
    double fctbsc;
    double factorpgd, factor, diaspag, diasper;
  };
  const Case kCases[] = {
      {"defaults", {}, 0, 1, 1, 0, 0},
      {"basic factor", {}, 1.5, 1, 1.5, 0, 0},
      // Frt:Factor in thousandths, the others in hundredths.
      {"given",
       {{"Frt:Factor", "2500"},
        {"Frt:FactorPgd", "10"},
        {"Frt:FactDiasPag", "1500"},
        {"Frt:FactDiasPer", "3000"}},
       1.5,
       0.1,
       2.5,
       15,
       30},
      {"negative", {{"Frt:Factor", "-2"}, {"Frt:FactorPgd", "-1"}}, 0, 1, 1, 0, 0},
  };
  for (const Case& c : kCases) {
    const RetroFactors f = ReadRetroFactors(c.params, c.fctbsc);
    EXPECT_EQ(f.FACTORPGD, c.factorpgd) << c.name;
    EXPECT_EQ(f.FACTOR, c.factor) << c.name;
    EXPECT_EQ(f.FACTDIASPAG, c.diaspag) << c.name;
    EXPECT_EQ(f.FACTDIASPER, c.diasper) << c.name;
  }
}

TEST(CalcValorRtr, AdjustmentRoundedWithTheDayFactor) {
  struct Case {
    const char* name;
    double total, paid, hours_before, hours_after, diaspag, diasper;
    double vlrttl, hrsret, vlrret;
    bool pays;
    double factdias;
  };
  const Case kCases[] = {
      {"plain", 3300, 1500, 120, 120, 0, 0, 3300, 240, 1800, true, 1},
      // Halves away from zero on the 15-digit form: 1234.4999999999998 is 1235.
      {"rounding", 1234.4999999999998, 0, 0.125, 0.0, 0, 0, 1235, 0.13, 1235, true, 1},
      // The day factor: 15 days paid of the payroll type's 30.
      {"day factor", 20, 0, 0, 15, 15, 0, 20, 15, 10, true, 0.5},
      {"day factor given", 20, 0, 0, 15, 15, 60, 20, 15, 5, true, 0.25},
      {"nothing due", 1500, 1500, 0, 0, 0, 0, 1500, 0, 0, false, 0},
      {"less than paid", 1000, 1500, 0, 0, 0, 0, 1000, 0, -500, false, 0},
  };
  for (const Case& c : kCases) {
    RetroFactors factors;
    factors.FACTOR = 1;
    factors.FACTDIASPAG = c.diaspag;
    factors.FACTDIASPER = c.diasper;
    const RetroAjuste a =
        CalcAjuste(c.total, c.paid, c.hours_before, c.hours_after, factors, 30, "V", false);
    EXPECT_EQ(a.VLRTTLCPT, c.vlrttl) << c.name;
    EXPECT_EQ(a.HRSRETCPT, c.hrsret) << c.name;
    EXPECT_EQ(a.VLRRETCPT, c.vlrret) << c.name;
    EXPECT_EQ(a.pays, c.pays) << c.name;
    EXPECT_EQ(a.FactDias, c.factdias) << c.name;
  }
  RetroFactors one;
  one.FACTOR = 1;
  EXPECT_EQ(CalcAjuste(3300, 1500, 120, 120, one, 30, "V           ", true).trace,
            (TraceLines{" Valor Total 3300 Valor Pagado 1500 Valor Retrocactivo 1800 Frt:Factor 1 "
                        "Frt:TpRtr V           "}));
}

TEST(CalcValorRtr, TraceLinesOfTheCodesThatWriteThem) {
  const RetroFigures x = Figures();
  EXPECT_EQ(CalcValorRtr("PV", "PV", x, true).trace,
            (TraceLines{" VALOR ACTUAL 1800 SALARIO DIA ACTUAL 120 VALOR PAGADO 1500 SALARIO DIA "
                        "ANTER  100 Frt:Factor 1"}));
  EXPECT_EQ(CalcValorRtr("BV", "BV", x, true).trace.size(), 2u);
  EXPECT_EQ(CalcValorRtr("ZZ", "zz", x, true).trace,
            (TraceLines{" rtr:HorPgdCpt 100 TNM:Hrs_Dia 8 Slr_Act_Dia 120 Frt:Factor 1 "
                        "Rtr:VlrTtlCpt 1500 Frt:TpRtr - No esta en la lista zz"}));
  EXPECT_TRUE(CalcValorRtr("V", "V", x, true).trace.empty());
}

}  // namespace
}  // namespace tavir
