// The explanation of one employee's lines: what a dry run of that employee, with both trace
// switches on and its trace kept in memory, computed, said in Spanish words and numbers. The salary
// rows and the change-date rule, then per concept the retro window and day counts, the paid value
// and hours, the average basis, seniority and earlier employments where they apply, the type
// code's formula with the figures put in, the roundings, and the novelty written or the reason
// none was. The figures come from the run's own code: its trace lines and the state it printed
// each line with.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "output/lines_csv.h"
#include "outside/base/number_style.h"
#include "outside/db/records.h"
#include "state/formula_used.h"
#include "state/run_state.h"

namespace tavir {

// The run's state when it printed one line of the employee.
struct ConceptSnapshot {
  PrintedLine line;
  FrtRecord FRT;
  WorkVars W;
  double HRSRETCPT = 0;              // hours of the novelty
  double tag_percent = 0;            // TAG:PORCENTAJE (seniority types)
  FormulaUsed formula;               // the type code's formula as the run used it for this line
  std::vector<NvnRecord> novelties;  // the novelties the run added for this line, in order
};

struct ExplainFacts {
  std::string period;  // "Q 1 2024/07/1"
  EmpRecord emp;       // the employee's EMP row (blank when there is none)
  bool emp_found = false;
  std::vector<HslRecord> salaries;  // the employee's HSL rows by date
  double hrs_dia = 0, dias_mes = 0;
  std::vector<std::string> trace;        // the dry run's trace lines
  std::vector<ConceptSnapshot> printed;  // each with its own novelties
  NumberStyle style = ReportStyle();     // of the figures and dates said
  // Not null: each concept's steps (the trace in words) come apart here instead of under
  // "Paso a paso", one "CONCEPTO: words" line each, with the trace's own figures in full and
  // without the statements the run sent, for a reader who wants the exact figures.
  std::vector<std::string>* steps_apart = nullptr;
};

void WriteExplanation(const ExplainFacts& facts, std::ostream& out);

// The line's figures as the explanation ends each printed concept:
// "Resultado C: total T, pagado P, reajuste R".
std::string ResultLine(const PrintedLine& line, const NumberStyle& style = ReportStyle());

}  // namespace tavir
