// The payroll period of a run checked against the payroll calendar (CPR) before anything else:
// a run for a period that the calendar does not hold would write novelties without dates under a
// period no payroll pays. A year, month or period given without its leading zeros ("7") stands
// for the calendar's code ("07") when only one period of the calendar fits; the run then goes on
// with the calendar's own codes.
#pragma once

#include <string>

#include "state/context.h"

namespace tavir {

enum class PeriodCheck {
  kFound,          // GLO:ANO, GLO:MES and GLO:PRD now hold the calendar's codes
  kNotInCalendar,  // `message` names the period and the nearest ones the calendar holds
};

// Looks up GLO:ANO / GLO:MES / GLO:PRD among the calendar rows of GLO:TIPO_NOM and GLO:CLASE_NOM.
// A calendar the database refuses to read stops the run (StopOnRefusal, naming CPR).
PeriodCheck ResolvePeriod(App& app, std::string& message);

}  // namespace tavir
