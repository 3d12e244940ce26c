// Parameter texts to numbers: whatever a parameter holds, the reading is a finite number, the
// whole reading is the real reading with its fraction dropped and clamped (up to the real
// reading's rounding), and blanks around the
// text do not change it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "outside/base/decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double real = tavir::ParseReal(text);
  if (!std::isfinite(real)) std::abort();
  for (int power = 0; power <= 3; ++power) {
    if (!std::isfinite(tavir::ParseDivided(text, power))) std::abort();
  }
  // The whole reading drops the fraction of the decimal text, the real one may round up to the
  // next whole number (".9999999999999999999" reads 1 as a real, 0 as a whole number).
  const std::int64_t whole = tavir::ParseWhole(text);
  const std::int64_t truncated = tavir::TruncateToInt(real);
  if (whole != truncated && whole + (real < 0 ? -1 : 1) != truncated) std::abort();
  if (tavir::ParseReal(" " + text + " ") != real) std::abort();
  const double rounded = tavir::RoundHalfAwayFromZero(real, 2);
  if (!std::isfinite(rounded)) std::abort();
  const std::string shown = tavir::FormatNumber(real);
  if (shown.find_first_of("eE") != std::string::npos) std::abort();
  if (tavir::ParseReal(shown) != real) std::abort();
  return 0;
}
