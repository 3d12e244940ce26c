/*
 * Matches a run's year, month and period against the calendar rows of its payroll type and class.
 * ResolvePeriod reads those rows once and sorts them into exact and loose matches; an exact one
 * wins, a single loose one is written back into GLO, and otherwise the rows already read serve to
 * word the message. The calendar order given by Before is used for the messages only, not to
 * decide a match.
 */
#include "run/period_check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "outside/base/stop.h"
#include "outside/base/text.h"
#include "state/run_reads.h"

namespace tavir {
namespace {

using Period = std::array<std::string, 3>;  // year, month, period as the calendar writes them

// An empty text does not count as digits, so a blank part cannot match as a number.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps at least one character: "007" gives "7" and "000" gives "0". The result points into the
// caller's text, which must outlive it.
std::string_view WithoutLeadingZeros(std::string_view s) {
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  return s;
}

// Codes compare upper-cased without trailing blanks; two codes of digits only also match when
// they differ in leading zeros alone.
bool SameCodeOrNumber(const std::string& given, const std::string& code, bool& exact) {
  // `exact` tells the two kinds of match apart: "07" for "07" sets it, "7" for "07" matches
  // without it, and "A7" for "A07" does not match at all.
  exact = SameCode(given, code);
  if (exact) return true;
  const std::string a = RTrim(given), b = RTrim(code);
  return AllDigits(a) && AllDigits(b) && WithoutLeadingZeros(a) == WithoutLeadingZeros(b);
}

// Calendar order: parts of digits by their number, other parts as texts.
int ComparePart(const std::string& a, const std::string& b) {
  const std::string x = RTrim(a), y = RTrim(b);
  if (AllDigits(x) && AllDigits(y)) {
    const std::string_view p = WithoutLeadingZeros(x), q = WithoutLeadingZeros(y);
    // Without leading zeros the longer number is the greater, so "9" comes before "10", which a
    // comparison of texts would reverse. Nothing is converted to an integer, so a long code cannot
    // overflow.
    if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
    // Equal numbers written apart ("07", "7") keep one order: by their texts.
    if (int c = p.compare(q); c != 0) return c;
    // Here "07" comes before "7".
    return x.compare(y);
  }
  const std::string u = Upper(x), v = Upper(y);
  return u.compare(v);
}

// The first part that differs decides, so 2023/12/2 comes before 2024/01/1. Equal periods give
// false both ways, as std::sort requires.
bool Before(const Period& a, const Period& b) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (int c = ComparePart(a[i], b[i]); c != 0) return c < 0;
  }
  return false;
}

std::string Shown(const Period& p) { return RTrim(p[0]) + "/" + RTrim(p[1]) + "/" + RTrim(p[2]); }

std::string TypeAndClass(const App& app) {
  return "del tipo " + RTrim(app.GLO.period.tipo) + " y la clase " + RTrim(app.GLO.period.clase);
}

// `calendar` is taken by value because it is sorted here. It must hold no match for `wanted`; the
// neighbours named are then the periods on either side of it.
std::string NotInCalendar(const App& app, const Period& wanted, std::vector<Period> calendar) {
  std::string text = "El período " + Shown(wanted) + " no está en el calendario de nómina (CPR) " +
                     TypeAndClass(app);
  if (calendar.empty()) return text + ", que no tiene ningún período";
  std::sort(calendar.begin(), calendar.end(), Before);
  // The first period after the wanted one; the one before it is the earlier neighbour. With
  // 2024/01/1 and 2024/03/1 in the calendar, 2024/02/1 gets both. Before the first or after the
  // last period only one is found, and since the calendar is not empty here there is at least one.
  const auto next = std::upper_bound(calendar.begin(), calendar.end(), wanted, Before);
  std::vector<std::string> nearest;
  if (next != calendar.begin()) nearest.push_back(Shown(*std::prev(next)) + " (anterior)");
  if (next != calendar.end()) nearest.push_back(Shown(*next) + " (siguiente)");
  // The calendar's span, so that the clerk sees which periods there are.
  const std::string span = calendar.size() == 1
                               ? "; el calendario tiene solo el período " + Shown(calendar[0])
                               : "; el calendario tiene " + std::to_string(calendar.size()) +
                                     " períodos, del " + Shown(calendar.front()) + " al " +
                                     Shown(calendar.back());
  if (nearest.size() == 1) return text + "; el período más cercano es " + nearest[0] + span;
  return text + "; los períodos más cercanos son " + nearest[0] + " y " + nearest[1] + span;
}

}  // namespace

PeriodCheck ResolvePeriod(App& app, std::string& message) {
  auto& cpr = app.t.CPR;
  const Value params[] = {Value(RTrim(app.GLO.period.tipo)), Value(RTrim(app.GLO.period.clase))};
  // Reads all periods of the type and class, not just the wanted one: the loose matches and the
  // nearest periods are worked out from them.
  if (Status e = cpr.Send("SELECT * FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ?", params);
      !e.ok()) {
    StopOnRefusal(e, CprRecord::kTable);
  }
  const Period wanted = {app.GLO.period.ano, app.GLO.period.mes, app.GLO.period.prd};
  std::vector<Period> calendar, loose;
  bool found_exact = false;
  while (NextRow(cpr)) {
    const Period code = {cpr.rec.ANO, cpr.rec.MES, cpr.rec.PRD};
    calendar.push_back(code);
    // All three parts must match, and one loose part makes the whole row loose: 2024/7/1 against
    // 2024/07/1 matches with `all_exact` false.
    bool all_exact = true, matches = true;
    for (std::size_t i = 0; i < 3 && matches; ++i) {
      bool exact = false;
      matches = SameCodeOrNumber(wanted[i], code[i], exact);
      all_exact = all_exact && exact;
    }
    if (!matches) continue;
    // Every row is read, so that no statement stays open: an open read would keep SQLite from
    // waiting for the write lock of the run transaction.
    if (all_exact) found_exact = true;
    if (!all_exact) loose.push_back(code);
  }
  cpr.Clear();
  // Checked before the loose matches, so when the calendar holds both "7" and "07", a given "7" is
  // not ambiguous. GLO stays as it was given.
  if (found_exact) return PeriodCheck::kFound;
  if (loose.size() == 1) {
    app.GLO.period.ano = loose[0][0];
    app.GLO.period.mes = loose[0][1];
    app.GLO.period.prd = loose[0][2];
    return PeriodCheck::kFound;
  }
  // Several codes fit, as when "7" meets both "07" and "007". None is picked: the message lists
  // them in calendar order and GLO is left unchanged.
  if (loose.size() > 1) {
    std::sort(loose.begin(), loose.end(), Before);
    message = "El período " + Shown(wanted) + " puede ser " + Shown(loose[0]);
    for (std::size_t i = 1; i < loose.size(); ++i) message += " o " + Shown(loose[i]);
    message += " en el calendario de nómina (CPR) " + TypeAndClass(app) +
               "; escríbalo como el calendario lo escribe";
    return PeriodCheck::kNotInCalendar;
  }
  message = NotInCalendar(app, wanted, std::move(calendar));
  return PeriodCheck::kNotInCalendar;
}

}  // namespace tavir
