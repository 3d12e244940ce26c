/*
 * Writes, in Spanish, why one employee got or did not get each retroactive novelty, from the facts
 * a dry run collected. WriteExplanation cuts the trace into the run's setup, the employee's lines
 * and one part per concept, then explains the salaries, the rule on the salary change and each
 * concept in turn. A concept with a printed line is explained from the state captured with it, one
 * without from its trace lines alone. Figures the run already worked out are shown as it left
 * them, looked up by label with TraceValue where only the trace has them. Concepts and printed
 * lines are walked in step, so both must be in the order of the run.
 */
#include "journal/explain.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "methods/day_counts.h"
#include "outside/base/dates.h"
#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "state/run_records.h"
#include "state/trace_labels.h"

namespace tavir {
namespace {

// A trace line as "words: value" pairs; a text the table does not know stays as it is.
std::string InWords(const std::string& line) {
  // Scans from left to right: a known label opens a part, and the text up to the next label is its
  // value. If the table gave "X=" the words "uno" and "Y=" the words "dos", "X=5 Y=7" would become
  // "uno: 5; dos: 7".
  std::vector<std::pair<std::string, std::string>> parts;
  std::size_t at = 0;
  std::string pending;
  // The longest label that fits wins, so a label that is the beginning of another one does not cut
  // it short.
  auto label_at = [&line](std::size_t i) -> const trace::LabelWords* {
    const trace::LabelWords* best = nullptr;
    for (const trace::LabelWords& l : trace::kWords) {
      const std::string_view t = l.label;
      if (line.compare(i, t.size(), t) == 0 && (!best || t.size() > std::strlen(best->label))) {
        best = &l;
      }
    }
    return best;
  };
  while (at < line.size()) {
    if (const trace::LabelWords* l = label_at(at)) {
      // What was gathered since the last label is that label's value; text ahead of the first
      // label belongs to no part and is left out.
      if (!parts.empty()) parts.back().second = RTrim(pending);
      pending.clear();
      parts.emplace_back(l->words, "");
      // The scan moves on by the label's length, so the table must hold no empty label: it would
      // match everywhere and the loop would not end.
      at += std::strlen(l->label);
      continue;
    }
    pending += line[at++];
  }
  if (parts.empty()) return RTrim(line);
  parts.back().second = RTrim(pending);
  std::string out;
  for (const auto& [words, value] : parts) {
    if (!out.empty()) out += "; ";
    out += words;
    std::string v = value;
    // For a value of blanks only, the search gives npos and the erase empties the text; the words
    // then stand without a colon.
    v.erase(0, v.find_first_not_of(' '));
    if (!v.empty()) out += ": " + v;
  }
  return out;
}

// A trace line in words without the items that hold a statement the run sent ("consulta de
// vacaciones: SELECT ..."): the figures say what the statement found.
std::string WithoutStatements(const std::string& words) {
  std::string out;
  std::size_t at = 0;
  // Works on the "; " that InWords puts between items. The last item ends at the text's size, and
  // the step of 2 beyond it ends the loop.
  while (at <= words.size()) {
    std::size_t end = words.find("; ", at);
    if (end == std::string::npos) end = words.size();
    const std::string item = words.substr(at, end - at);
    const std::size_t colon = item.find(": ");
    const std::string value = colon == std::string::npos ? "" : Upper(item.substr(colon + 2));
    // The value is in upper case by now, so the statement's own case does not matter. The blank
    // after each verb keeps a value such as "SELECTED" from being taken for a statement.
    const bool statement = value.rfind("SELECT ", 0) == 0 || value.rfind("INSERT ", 0) == 0 ||
                           value.rfind("UPDATE ", 0) == 0 || value.rfind("DELETE ", 0) == 0;
    if (!statement && !item.empty()) out += (out.empty() ? "" : "; ") + item;
    at = end + 2;
  }
  return out;
}

// Figures and dates as the explanation says them: rounded for reading, in the style asked for.
std::string N(double v, const NumberStyle& style) { return Rate(v, style); }
// A day number of 0 or less means that no date is set.
std::string D(std::int32_t day, const NumberStyle& style) {
  return day > 0 ? Date(day, style) : "(sin fecha)";
}
// The numbers of a formula with its figures put in ("(5 x 241666.66666666666 + ...) x 1") in the
// same style; the signs and words between them as they are.
std::string ShownFigures(const std::string& figures, const NumberStyle& style) {
  // Digits and points gather in `token`, and any other character flushes it. "(5 x 2.50) x 1" thus
  // gives the numbers 5, 2.50 and 1 to Rate and keeps the parentheses and the signs.
  std::string out, token;
  auto flush = [&] {
    // A token with two points, such as a date, and a lone point are no numbers and go out
    // unchanged.
    const bool number = !token.empty() &&
                        token.find_first_not_of("0123456789.") == std::string::npos &&
                        std::count(token.begin(), token.end(), '.') <= 1 && token != ".";
    out += number ? Rate(ParseReal(token), style) : token;
    token.clear();
  };
  for (char c : figures) {
    if ((c >= '0' && c <= '9') || c == '.') {
      token += c;
    } else {
      flush();
      out += c;
    }
  }
  flush();
  return out;
}

// The trace's numbers with a fraction ("241666.66666666666") rounded for reading in the same
// style; whole numbers (codes, amounts) and dates ("16.01.2024") as the trace writes them.
std::string ShownDecimals(const std::string& text, const NumberStyle& style) {
  std::string out, token;
  auto flush = [&] {
    // Counts as a decimal only with exactly one point and digits on both sides: "241666.67" is
    // rounded, "1250" has no point, and "16.01.2024" has two.
    const std::size_t dot = token.find('.');
    const bool decimal = dot != std::string::npos && dot > 0 && dot + 1 < token.size() &&
                         token.find('.', dot + 1) == std::string::npos &&
                         token.find_first_not_of("0123456789.") == std::string::npos;
    out += decimal ? Rate(ParseReal(token), style) : token;
    token.clear();
  };
  for (char c : text) {
    // Only blanks and semicolons end a token, so a number joined to other characters is not taken
    // apart and stays as written.
    if (c == ' ' || c == ';') {
      flush();
      out += c;
    } else {
      token += c;
    }
  }
  flush();
  return out;
}

// A number of the trace text in the same style; other words as they are.
std::string ShownValue(const std::string& text, const NumberStyle& style) {
  // The test looks at the characters only, so this is for numbers and not for dates: "16.01.2024"
  // would pass it. An empty text, from a label the trace lacks, stays empty.
  if (text.empty() || text.find_first_not_of("-0123456789.") != std::string::npos) return text;
  return Rate(ParseReal(text), style);
}

// The value a labelled item of the trace holds, from the first line that has it.
std::string TraceValue(const std::vector<std::string>& lines, const std::string& label) {
  // The value runs to the next blank, so "X=5 Y=7" gives "5" for the label "X=", and a value of
  // several words gives its first. A missing label and an empty value both give "", which callers
  // read as not set.
  for (const std::string& l : lines) {
    std::size_t at = l.find(label);
    if (at == std::string::npos) continue;
    at += label.size();
    std::size_t end = l.find(' ', at);
    return l.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return "";
}

void ExplainSalaries(const ExplainFacts& f, const std::vector<std::string>& employee_trace,
                     std::ostream& out) {
  // These local names hide the functions of two arguments, so the calls inside must be qualified.
  auto N = [&f](double v) { return tavir::N(v, f.style); };
  auto D = [&f](std::int32_t day) { return tavir::D(day, f.style); };
  // With 30 days and 8 hours the divisor is 240, and a salary of 2400000 shows an hourly 10000.
  const double per_hour = f.dias_mes * f.hrs_dia;
  out << "Salarios (HSL), salario hora = salario / (Dias_Mes " << N(f.dias_mes) << " x Hrs_Dia "
      << N(f.hrs_dia) << " = " << N(per_hour) << "):\n";
  // The size serves as "no such row", since no index reaches it. The marks are right only if the
  // rows come in ascending date order: `before` ends on the last row dated before the change and
  // `latest` on the last row. One row can carry both marks, and with no row before the change the
  // first mark is absent.
  std::size_t before = f.salaries.size(), latest = f.salaries.size();
  for (std::size_t i = 0; i < f.salaries.size(); ++i) {
    if (f.salaries[i].F_AUMENTO < f.emp.F_CAMBIO) before = i;
    latest = i;
  }
  for (std::size_t i = 0; i < f.salaries.size(); ++i) {
    const HslRecord& h = f.salaries[i];
    out << "  " << D(h.F_AUMENTO) << "  " << N(h.SALARIO) << "  (hora "
        << N(SafeDivide(h.SALARIO, per_hour)) << ")";
    if (i == before) out << "  <- anterior: la última fila antes de la fecha de cambio";
    if (i == latest) out << "  <- actual: la fila más reciente";
    out << '\n';
  }
  if (f.salaries.empty()) out << "  (ninguna fila: salario 0)\n";
  // Taken from the trace instead of the rows above, so it shows the hourly salaries the run really
  // used.
  out << "Salario hora anterior "
      << ShownValue(TraceValue(employee_trace, trace::kLocSlrHorAnt), f.style) << ", actual "
      << ShownValue(TraceValue(employee_trace, trace::kLocSlrHorAct), f.style) << '\n';
}

// The rule that decided whether the change counts, with its figures.
void ExplainChangeRule(const ExplainFacts& f, const std::vector<std::string>& setup,
                       const std::vector<std::string>& employee_trace, bool counts,
                       std::ostream& out) {
  auto D = [&f](std::int32_t day) { return tavir::D(day, f.style); };
  // Only the reason is chosen here; whether the change counts comes in as `counts`. The order of
  // the branches matters: a missing date goes first, then Frt:SinFAum, and Frt:Fecha is named only
  // when Frt:SinFAum is not S. The retroactive window is left for when none of them applies.
  const std::string sin_faum = TraceValue(employee_trace, trace::kLocSinFAum);
  const std::string fecha = TraceValue(employee_trace, trace::kLocFecha);
  out << "Fecha de cambio (EMP.F_CAMBIO) " << D(f.emp.F_CAMBIO) << ": ";
  if (f.emp.F_CAMBIO <= 0) {
    out << "sin fecha de cambio no hay cambio de salario";
  } else if (Upper(sin_faum) == "S") {
    out << "Frt:SinFAum es S, el cambio cuenta sin mirar su fecha";
  } else if (!fecha.empty()) {
    out << "Frt:Fecha es " << fecha << ", el cambio cuenta solo en esa fecha";
  } else {
    // The window belongs to the whole run, so its dates are in the setup lines and not in the
    // employee's.
    out << "cuenta si cae en la retroactividad del " << TraceValue(setup, trace::kRptFchIni)
        << " al " << TraceValue(setup, trace::kRptFchFnl);
  }
  out << (counts ? " -> el cambio cuenta\n" : " -> el cambio no cuenta\n");
}

// Reads the state copied when this line was printed, so later concepts of the same run cannot
// alter the figures. The steps follow the calculation: window, daily salaries, amount paid,
// formula, rounding, day factor.
void ExplainPrinted(const ExplainFacts& f, const ConceptSnapshot& s, std::ostream& out) {
  auto N = [&f](double v) { return tavir::N(v, f.style); };
  auto D = [&f](std::int32_t day) { return tavir::D(day, f.style); };
  const PrintedLine& l = s.line;
  const WorkVars& w = s.W;
  out << "  Ventana retroactiva del " << D(s.FRT.FINIRTR) << " al " << D(s.FRT.FFINRTR) << ", "
      << (IsCommercialCalendar(s.FRT.TIPCLD) ? "días comerciales (meses de 30)"
                                             : "días de calendario")
      << ": DA = " << N(w.w_DA) << " días antes del cambio, DD = " << N(w.w_DD) << " después\n";
  out << "  Salario diario: Ant = " << N(w.SlrDiaAnt) << ", Act = " << N(w.SlrDiaAct)
      << " (salario hora x Hrs_Dia " << N(f.hrs_dia) << " + promedio por día " << N(w.Promedio)
      << ")\n";
  out << "  Pagado en la ventana (ACU): valor " << N(w.PagoValor) << ", horas " << N(w.PagoHoras)
      << '\n';
  // Only the types T and TN get the seniority line.
  const std::string code = Upper(RTrim(s.FRT.TPRTR));
  if (code == "T" || code == "TN") {
    out << "  Antigüedad: " << w.w_TAnt
        << " años, porcentaje de la tabla Pct = " << N(s.tag_percent)
        << ", Frt:FctInt Int = " << N(s.FRT.FCTINT) << ", días de empleos anteriores "
        << N(w.DiasRetiros) << '\n';
  }
  const FormulaUsed& formula = s.formula;
  out << "  Fórmula del tipo " << code << ": " << formula.symbols
      << "\n    = " << ShownFigures(formula.figures, f.style) << " = " << N(formula.value) << '\n';
  out << "  Total debido redondeado a unidades: " << N(RoundHalfAwayFromZero(formula.value, 0))
      << '\n';
  out << "  Horas: antes " << N(l.HORANTCPT) << " + después " << N(l.HORACTCPT)
      << ", redondeadas a centésimas: " << N(s.HRSRETCPT) << '\n';
  // The difference before the day factor. A total of 1000000 with 900000 paid gives 100000; with a
  // factor of 0.5 the text reads 100000 x 0.5, and the result after it is the line's own
  // VLRRETCPT, not worked out again here.
  const double before_days = l.VLRTTLCPT - l.VLRPGDCPT;
  out << "  Reajuste = total - pagado = " << N(l.VLRTTLCPT) << " - " << N(l.VLRPGDCPT) << " = "
      << N(before_days) << '\n';
  out << "  Factor de días " << N(w.FactDias) << " (Frt:FactDiasPag " << N(s.FRT.FACTDIASPAG)
      << " / Frt:FactDiasPer " << N(s.FRT.FACTDIASPER)
      << "; 1 sin Frt:FactDiasPag): " << N(before_days) << " x " << N(w.FactDias)
      << ", redondeado a unidades = " << N(l.VLRRETCPT) << '\n';
  out << "  " << ResultLine(l, f.style) << '\n';
}

// The novelties the run added for the concept's line, in their order.
void ExplainNovelties(const ExplainFacts& f, const ConceptSnapshot& s, std::ostream& out) {
  auto N = [&f](double v) { return tavir::N(v, f.style); };
  // The rounded adjustment decides: a difference of 1 with a factor of 0.3 rounds to 0, so the
  // concept has a printed line but no novelty.
  if (!(s.line.VLRRETCPT > 0)) {
    out << "  Sin novedad: el reajuste redondeado es 0\n";
    return;
  }
  for (const NvnRecord& n : s.novelties) {
    out << "  Novedad escrita: concepto " << RTrim(n.CONCEPTO) << ", valor " << N(n.VALOR)
        << ", horas " << N(n.HORAS)
        << (RTrim(n.OPERACION) == kOperationAccumulation ? " (novedad de acumulado)" : "") << '\n';
  }
  if (s.novelties.empty()) out << "  Sin novedad\n";
}

// Why a concept without a printed line has none, from its trace.
void ExplainSkipped(const std::vector<std::string>& lines, std::ostream& out) {
  // The reasons are tried from the most certain to the least, and the first that fits ends the
  // search. The mark of a concept that is not settled is looked for in all the lines before any
  // amount is considered.
  for (const std::string& l : lines) {
    if (l.find(trace::kConceptoNoLiquidado) != std::string::npos) {
      out << "  Sin línea ni novedad: el concepto no se liquida (Frt:Npag S)\n";
      return;
    }
  }
  // Searched from the end, so the last adjustment the concept reached is the one explained. Total
  // and paid are read from that same line, which keeps the three figures together.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->find(trace::kValorRetroactivo) != std::string::npos) {
      out << "  Sin línea ni novedad: el reajuste " << TraceValue({*it}, trace::kValorRetroactivo)
          << " (total " << TraceValue({*it}, trace::kValorTotal) << " - pagado "
          << TraceValue({*it}, trace::kValorPagado) << ") no es mayor que 0\n";
      return;
    }
  }
  // Reached only when the trace has no adjustment at all, so for VN and BV the missing paid value
  // is given as the cause.
  const std::string code = Upper(TraceValue(lines, trace::kFrtTpRtr));
  if (code == "VN" || code == "BV") {
    out << "  Sin línea ni novedad: el tipo " << code
        << " sin valor pagado en la ventana termina el empleado (sus conceptos siguientes "
           "tampoco se liquidan)\n";
    return;
  }
  // The trace does not tell these two causes apart here, so the text names both.
  out << "  Sin línea ni novedad: el cálculo se detuvo antes del valor (un promedio sin "
         "Frt:Agrpromedio, o el empleado terminó en un concepto anterior)\n";
}

}  // namespace

// Amounts go through Money here, while the steps of the explanation use Rate. ExplainPrinted ends
// each printed concept with this same line.
std::string ResultLine(const PrintedLine& l, const NumberStyle& style) {
  return "Resultado " + RTrim(l.CONCEPTO) + ": total " + Money(l.VLRTTLCPT, style) + ", pagado " +
         Money(l.VLRPGDCPT, style) + ", reajuste " + Money(l.VLRRETCPT, style);
}

void WriteExplanation(const ExplainFacts& f, std::ostream& out) {
  const std::string empleado = RTrim(f.emp.EMPLEADO);
  out << "Explicación del empleado " << empleado;
  if (f.emp_found) out << " (" << RTrim(f.emp.APELLIDO) << " " << RTrim(f.emp.NOMBRE) << ")";
  out << ", período " << f.period << '\n';
  // The trace in three parts: the run's setup, the employee's own lines, one part per concept.
  const std::string concept_start = trace::kEmpleadoUpper + empleado + trace::kRtrConcepto;
  std::vector<std::string> setup, employee;
  std::vector<std::pair<std::string, std::vector<std::string>>> concepts;
  bool seen_employee = false;
  for (const std::string& line : f.trace) {
    // Tested first because a concept's opening line begins with the same prefix and code as one of
    // the employee forms below.
    if (line.rfind(concept_start, 0) == 0) {
      concepts.emplace_back(TraceValue({line}, trace::kRtrConcepto), std::vector<std::string>{});
    } else if (!concepts.empty()) {
      // Once a concept is open, each line that does not open another belongs to it, so the
      // employee's own lines are gathered only before the first concept. The blank after the code
      // in the tests below keeps employee 12 from matching the lines of 123.
      concepts.back().second.push_back(line);
    } else if (line.rfind(trace::kEmpleadoLower + empleado + " ", 0) == 0 ||
               line.rfind(trace::kEmpleadoAfterBuscarSlr + empleado + " ", 0) == 0 ||
               line.rfind(trace::kEmpleadoUpper + empleado + " ", 0) == 0) {
      employee.push_back(line);
      seen_employee = true;
    } else if (!seen_employee) {
      // Setup ends with the employee's first line; an unmatched line between that and the first
      // concept goes into no part.
      setup.push_back(line);
    }
  }
  if (!f.emp_found) {
    out << "No hay un empleado " << empleado << " en EMP: no hay novedad\n";
    return;
  }
  // Also guards what follows: past this point `employee` has at least one line, which
  // employee.back() needs.
  if (!seen_employee) {
    out << "El empleado no fue procesado: no está entre los empleados que la corrida lee (la "
           "nómina PRT:Nomina activa, o los miembros de la agrupación PRT:AGRUPACION): no hay "
           "novedad\n";
    return;
  }
  ExplainSalaries(f, employee, out);
  // The flag is looked for in two places: as the value in the employee's last line, or as 1 in a
  // line of the form kEmpleadoAfterBuscarSlr, wherever that stands among the employee's lines.
  const bool counts = TraceValue({employee.back()}, trace::kChgSal) == "1" ||
                      std::any_of(employee.begin(), employee.end(), [](const std::string& l) {
                        return l.rfind(trace::kEmpleadoAfterBuscarSlr, 0) == 0 &&
                               l.find(std::string(trace::kChgSal) + "1") != std::string::npos;
                      });
  ExplainChangeRule(f, setup, employee, counts, out);
  if (!counts) {
    out << "No hay novedad: sin cambio de salario que cuente no se liquida ningún concepto\n";
    return;
  }
  // Moves on only when a snapshot's concept matches. With concepts 101, 102 and 103 and lines
  // printed for 101 and 103, 102 is explained as skipped while the snapshot of 103 waits for its
  // turn.
  std::size_t next_printed = 0;
  for (const auto& [concepto, lines] : concepts) {
    out << "Concepto " << concepto << " (tipo " << RTrim(TraceValue(lines, trace::kFrtTpRtr))
        << "):\n";
    // A caller that passes a list gets the steps there, each with its concept in front, without
    // statements and with the numbers as the trace writes them. With a null pointer they go into
    // the text itself, decimals rounded and statements kept.
    if (f.steps_apart != nullptr) {
      for (const std::string& l : lines) {
        const std::string words = WithoutStatements(InWords(l));
        if (!words.empty()) f.steps_apart->push_back(concepto + ": " + words);
      }
    } else {
      out << "  Paso a paso:\n";
      for (const std::string& l : lines)
        out << "    - " << ShownDecimals(InWords(l), f.style) << '\n';
    }
    if (next_printed < f.printed.size() &&
        SameCode(f.printed[next_printed].line.CONCEPTO, concepto)) {
      const ConceptSnapshot& s = f.printed[next_printed++];
      ExplainPrinted(f, s, out);
      ExplainNovelties(f, s, out);
    } else {
      ExplainSkipped(lines, out);
    }
  }
}

}  // namespace tavir
