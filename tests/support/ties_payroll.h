// A small payroll with ties in every order the run reads rows in, for the tests that compare two
// ways of running it (read paths, thread counts): any difference in the order of rows shows.
#pragma once

#include <string>

namespace tavir::testing {

// Five employees like E1 of the base payroll, with ties everywhere the run orders rows: two salary
// rows on each date, two vacations of one year, two earlier employments from one date, two
// seniority rows from one bound; and paid amounts whose sum depends on the order of adding.
std::string TiesPayroll();

}  // namespace tavir::testing
