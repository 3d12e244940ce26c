// Days worked across re-entries: the days of the employee's earlier employments (EMR rows that
// started before the current hire date) in calendar or commercial days, with the extra day of the
// VLD setting SUMA_DIA "S". The caller reads the rows (the employee's EMR rows by start date) and
// hands them over one by one until Add says the rest do not count.
#pragma once

#include <cstdint>
#include <string_view>

#include "outside/db/records.h"

namespace tavir {

class DiasEMR {
 public:
  // Counts onto `dias_retiros` for the hire date `hire`, in the calendar type `tipcldemr`
  // ("FRT:TipCldEMR"), with VLD:SUMA_DIA `suma_dia`.
  DiasEMR(double dias_retiros, std::int32_t hire, std::string_view tipcldemr,
          std::string_view suma_dia);
  // Adds the days of one row; false, with nothing added, at the first row that starts on or
  // after the hire date (the rows come in start order: it and the rest do not count).
  bool Add(const EmrRecord& row);
  double DiasRetiros() const { return dias_; }

 private:
  double dias_;
  std::int32_t hire_;
  bool commercial_;
  bool extra_day_;
};

}  // namespace tavir
