/*
 * Adds the lengths of earlier employments, row by row, onto a count given at the start; calendar
 * and extra day are settled once, in the constructor.
 */
#include "methods/verificar_emr.h"

#include "methods/day_counts.h"
#include "outside/base/text.h"

namespace tavir {

DiasEMR::DiasEMR(double dias_retiros, std::int32_t hire, std::string_view tipcldemr,
                 std::string_view suma_dia)
    : dias_(dias_retiros),
      hire_(hire),
      commercial_(IsCommercialCalendar(tipcldemr)),
      extra_day_(RTrim(suma_dia) == "S") {}

bool DiasEMR::Add(const EmrRecord& row) {
  if (row.F_ANTIGUEDAD >= hire_) return false;
  std::int32_t days = commercial_ ? CommercialDifference(row.F_ANTIGUEDAD, row.F_RETIRO)
                                  : row.F_RETIRO - row.F_ANTIGUEDAD;
  // Once per row: three counted rows gain three days.
  if (extra_day_) days += 1;
  dias_ += days;
  return true;
}

}  // namespace tavir
