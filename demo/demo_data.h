// The demo payroll: a realistic, deterministic Spanish payroll written into an empty set of
// payroll tables, for `tavir demo`, the tests and the benchmarks. One monthly payroll type and
// class with a calendar over 2023 and 2024, a retroactive window from January to June 2024 and
// the run in July 2024; employees with salary history, paid payroll lines, vacations, earlier
// employments and seniority; and a concept grouping whose concepts use every retroactive type
// code with the parameters each needs. The same size and seed always give the same rows.
#pragma once

#include <string>
#include <vector>

#include "outside/db/database.h"

namespace tavir {

struct DemoSize {
  int employees = 60;
  int concepts = 10;    // concepts of the retroactive grouping; past 14 the type codes repeat
  int salary_rows = 3;  // salary-history rows per employee (the last one is the new salary)
  int paid_lines = 6;   // months of paid payroll lines per employee, from the window's start
  int vacations = 1;    // vacations per employee; the first lies in the retroactive window
  unsigned seed = 1;
};

// The payroll period the demo's run is for (GLO:TIPO_NOM .. GLO:PRD).
struct DemoPeriod {
  std::string tipo, clase, ano, mes, prd;
};

// Fills the payroll tables (created beforehand, e.g. by CreateTables, and empty) in one
// transaction, and leaves in *period_out (when not null) the period to run. On a refused
// statement the transaction is rolled back and the refusal returned. Must not be called inside an
// open transaction.
Status BuildDemoDatabase(Database& db, const DemoSize& size, DemoPeriod* period_out);

// The fourteen retroactive type codes ("Frt:TpRtr") in the order the demo's concepts take them.
const std::vector<std::string>& DemoTypeCodes();

}  // namespace tavir
