// The type code's formula as the run used it for one concept, kept when an explanation asks for
// it: the formula in symbols, the same with the run's figures put in, and the total it gave before
// rounding. Written by the retroactive value's own step, so that an explanation cannot drift from
// what the run computes.
#pragma once

#include <string>

namespace tavir {

struct FormulaUsed {
  std::string concepto;
  std::string code;     // the type code, upper-cased and right-trimmed
  std::string symbols;  // "(DA x Ant + DD x Act) x F"
  std::string figures;  // "(15 x 100 + 15 x 130) x 1"
  double value = 0;     // the total due before rounding
};

}  // namespace tavir
