// The payroll period a run, a reversal or a journal's query is about: the payroll type and class
// and the calendar's year, month and period (the codes of CPR, as the calendar writes them). One
// value that travels whole: from the command line or the page to the run's globals (GLO:TIPO_NOM
// .. GLO:PRD), into each novelty, the journal's row and the period's lock.
#pragma once

#include <string>

namespace tavir {

struct PayrollPeriod {
  std::string tipo, clase;    // TIPO_NOM, CLASE_NOM: the payroll type and class
  std::string ano, mes, prd;  // ANO, MES, PRD: the calendar's year, month and period

  bool operator==(const PayrollPeriod&) const = default;
};

// "Q 1 2024/07/1": as the clerk writes it, each part right-trimmed.
std::string PeriodText(const PayrollPeriod& period);

}  // namespace tavir
