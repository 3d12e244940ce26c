/*
 * Reads the seniority parameters and prepares the dates for a lookup that the caller makes.
 * CalcAntiguedadStart comes first, and its result feeds CalcAntiguedadDates, which moves the two
 * seniority dates back by the days of earlier jobs. CalcAntiguedad then takes the years found. No
 * state is kept between the calls: what a later step needs travels in the returned structs, along
 * with the trace lines when debug is on.
 */
#include "methods/calc_antiguedad.h"

#include "methods/day_counts.h"
#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "outside/payroll/payroll_rules.h"
#include "state/trace_labels.h"

namespace tavir {

bool AntiguedadStart::table() const { return !IsBlank(TABLAANTG); }

bool AntiguedadStart::earlier_jobs() const { return SameText(VEREMR, "S"); }

AntiguedadStart CalcAntiguedadStart(const ConceptParams& params, std::int32_t finirtr,
                                    std::int32_t ffinrtr, std::int32_t hire, bool debug) {
  AntiguedadStart s;
  s.FCTINT = ParseReal(params.Get("FRT:FctInt"));
  // Written as a negated test so that a value that is not a number also takes the default, as does
  // zero or less; DIASANO below works the same way.
  if (!(s.FCTINT > 0)) s.FCTINT = 100;
  s.TABLAANTG = Cut(params.Get("FRT:TablaAntg"), 4);
  // Without a table only FCTINT and TABLAANTG are set. The dates stay 0, so callers must ask
  // table() before going on.
  if (!s.table()) return s;
  s.TIPO_CTL = Cut(params.Get("FRT:Tipo_ctl"), 4);
  s.FchAntig = hire;
  s.FchCumpl = hire;
  s.FIniAntig = finirtr;
  s.FFinAntig = ffinrtr;
  s.DIASANO = ParseDivided(params.Get("FRT:DiasAno"), 2);
  if (!(s.DIASANO > 0)) s.DIASANO = 365;
  if (debug) {
    // The table's name is not written after its label: the procedure's line as it stands.
    s.trace.push_back(trace::kBuscarAntiguedadDel + TraceDate(s.FIniAntig) + trace::kAl +
                      TraceDate(ffinrtr) + trace::kDiasAno + TraceReal(s.DIASANO) +
                      trace::kTablaAntiguedad + trace::kAntiguedadVigente + TraceDate(hire));
  }
  s.VEREMR = Cut(params.Get("FRT:VerEMR"), 4);
  return s;
}

AntiguedadDates CalcAntiguedadDates(const ConceptParams& params, const AntiguedadStart& start,
                                    double dias_retiros, std::string_view tipcld,
                                    std::int32_t ffinrtr, std::int32_t wpagvac, bool debug) {
  AntiguedadDates d;
  if (debug) {
    d.trace.push_back(trace::kDiasMultiplesRetiros + TraceReal(dias_retiros) + trace::kFrtVerEmr +
                      RTrim(start.VEREMR));
  }
  // Commercial dates move by whole days, the others by the full figure: 45.7 days take 45 off in
  // the first branch and 45.7 in the second, which can leave a fraction in the dates.
  const std::int32_t dias = TruncateToInt(dias_retiros);
  if (IsCommercialCalendar(tipcld)) {
    d.FchAntig = PayrollRules::O_FCHCOMERCIAL(TruncateToInt(start.FchAntig), dias, "-");
    d.FchCumpl = PayrollRules::O_FCHCOMERCIAL(TruncateToInt(start.FchCumpl), dias, "-");
  } else {
    d.FchAntig = start.FchAntig - dias_retiros;
    d.FchCumpl = start.FchCumpl - dias_retiros;
  }
  d.TPLIMITE = Cut(params.Get("FRT:Tplimite"), 4);
  if (debug) {
    d.trace.push_back(trace::kDiasDeAntiguedadDel + TraceDate(d.FchAntig) + trace::kAl +
                      TraceDate(ffinrtr) + trace::kCumplimiento + TraceDate(d.FchCumpl) +
                      trace::kTablaAnt + start.TABLAANTG + trace::kTipoCtl + start.TIPO_CTL +
                      trace::kFFinal + TraceDate(ffinrtr) + trace::kFIniAntig +
                      TraceDate(start.FIniAntig) + trace::kFFinAntig + TraceDate(start.FFinAntig) +
                      trace::kTplimite + d.TPLIMITE + trace::kWPagVac + TraceInt(wpagvac) +
                      trace::kFrtDiasAno + TraceReal(start.DIASANO));
  }
  return d;
}

Antiguedad CalcAntiguedad(double years, bool debug) {
  Antiguedad a;
  // The fraction is cut, not rounded: 4.9 years count as 4, so a year counts only once it is
  // complete.
  a.w_TAnt = TruncateToInt(years);
  if (debug) a.trace.push_back(trace::kWTAnt + TraceInt(a.w_TAnt));
  return a;
}

}  // namespace tavir
