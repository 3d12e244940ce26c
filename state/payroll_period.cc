/*
 * Joins the period's five codes into one display text, each trimmed of its right padding.
 */
#include "state/payroll_period.h"

#include "outside/base/text.h"

namespace tavir {

std::string PeriodText(const PayrollPeriod& p) {
  return RTrim(p.tipo) + " " + RTrim(p.clase) + " " + RTrim(p.ano) + "/" + RTrim(p.mes) + "/" +
         RTrim(p.prd);
}

}  // namespace tavir
