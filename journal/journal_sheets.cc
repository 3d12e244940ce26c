/*
 * Turns journal runs and run comparisons into spreadsheet tables, filling in columns, cells and
 * marks for an exporter to write. RunsTable gives one row per run. DiffTable and DiffSummaryTable
 * take the same RunDiff and the same two side names, one listing the changed lines and the other
 * counting them by kind. Cells are matched to columns by position alone, so a column added,
 * removed or moved needs the same change in the rows.
 */
#include "journal/journal_sheets.h"

#include "output/lines_sheet.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

using sheet::Cell;
using sheet::Kind;

// The switch has no default, so a compiler that checks enum switches can point out a new kind;
// kChanged leaves it for the return at the end.
const char* ChangeWord(LineChange::Kind kind) {
  switch (kind) {
    case LineChange::Kind::kAdded:
      return "nueva";
    case LineChange::Kind::kRemoved:
      return "retirada";
    case LineChange::Kind::kChanged:
      break;
  }
  return "cambiada";
}

// The reference to another run wins over the message: a stopped run with REF_RUN 12 shows
// "reemplaza la corrida 12" and not why it stopped. An ACTION other than the reversal's reads as a
// replacement. Without a reference, a completed run gets an empty note.
std::string Note(const JournalRun& r) {
  if (r.rec.REF_RUN != 0) {
    return (SameText(r.rec.ACTION, kActionRevert) ? "revierte la corrida "
                                                  : "reemplaza la corrida ") +
           std::to_string(r.rec.REF_RUN);
  }
  if (!SameText(r.rec.STATUS, kRunCompleted)) return RTrim(r.rec.MESSAGE);
  return "";
}

// "corrida 3" as a heading: "Corrida 3".
std::string Capitalized(std::string text) {
  // Only the ASCII letters a to z are shifted, as 'c' (99) to 'C' (67). A name that starts with an
  // accented letter in UTF-8 stays as it is, since its first byte is outside that range.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

}  // namespace

sheet::Table RunsTable(const std::vector<JournalRun>& runs) {
  sheet::Table t;
  t.name = "Corridas";
  t.columns = {{"Corrida", Kind::kNumber, false},  {"Estado", Kind::kText, false},
               {"Período", Kind::kText, false},    {"Inicio", Kind::kDateTime, false},
               {"Fin", Kind::kDateTime, false},    {"Usuario", Kind::kText, false},
               {"Empleados", Kind::kCount, false}, {"Líneas", Kind::kCount, false},
               {"Novedades", Kind::kCount, false}, {"Valor", Kind::kMoney, false},
               {"Horas", Kind::kHours, false},     {"Nota", Kind::kText, false}};
  for (const JournalRun& r : runs) {
    const JrnRecord& j = r.rec;
    // A reversal is told by its ACTION, and its state cell then says "reversión" in place of the
    // status word.
    const bool reversal = SameText(j.ACTION, kActionRevert);
    // As `runs` shows them: a run cancelled or stopped wrote nothing and has no figures; a
    // reversal takes its value and hours back from NVN, so they are negative.
    const bool figures = !SameText(j.STATUS, kRunCancelled) && !SameText(j.STATUS, kRunStopped);
    // A blank cell keeps "no figures" apart from a real 0.
    auto figure = [&](double v) { return figures ? Cell::Number(v) : Cell::Blank(); };
    // The sign applies to value and hours only: a reversal with a VALUE_TOTAL of 1500 shows -1500,
    // while its counts of employees, lines and novelties stay positive.
    const double sign = reversal ? -1 : 1;
    t.rows.push_back({Cell::Number(static_cast<double>(r.id)),
                      Cell::Text(reversal ? "reversión" : StatusWord(j)), Cell::Text(PeriodText(j)),
                      Cell::Text(RTrim(j.STARTED)), Cell::Text(RTrim(j.ENDED)),
                      Cell::Text(RTrim(j.USER_NAME)), figure(static_cast<double>(j.EMP_PROCESSED)),
                      figure(static_cast<double>(j.LINES)),
                      figure(static_cast<double>(j.NOVELTIES)), figure(sign * j.VALUE_TOTAL),
                      figure(sign * j.HOURS_TOTAL), Cell::Text(Note(r))});
  }
  return t;
}

sheet::Table DiffTable(const RunDiff& diff, const std::string& before, const std::string& after) {
  sheet::Table t;
  t.name = "Cambios";
  t.total_label = "Total de los cambios";
  t.columns = {{"Cambio", Kind::kText, false},
               {"Empleado", Kind::kText, false},
               {"Apellidos y nombre", Kind::kText, false},
               {"Concepto", Kind::kText, false},
               {"Descripción", Kind::kText, false}};
  for (const LineAmount& a : kLineAmounts) {
    // The adjustment is recognised by its member pointer, not by its header, so rewording a header
    // does not change which columns are totalled.
    const bool adjustment = a.field == &PrintedLine::VLRRETCPT;
    // Each amount takes two neighbouring columns, before and then after, named like the amount
    // followed by "corrida 3" or "ahora". The row loop below walks kLineAmounts in the same order
    // and must keep doing so.
    t.columns.push_back({std::string(a.header) + " " + before, a.kind, adjustment});
    t.columns.push_back({std::string(a.header) + " " + after, a.kind, adjustment});
  }
  t.columns.push_back({"Diferencia del reajuste", Kind::kMoney, true});
  for (const LineChange& c : diff.changes) {
    // The texts come from a side that has the line: an added line has only `after`, and a removed
    // or changed one is described by `before`.
    const PrintedLine& l = c.kind == LineChange::Kind::kAdded ? c.after : c.before;
    // The reference points into t.rows, so no other row may be added while this one is being
    // filled.
    std::vector<Cell>& row = t.rows.emplace_back();
    row.push_back(Cell::Text(ChangeWord(c.kind)));
    for (const std::string* text : {&l.EMPLEADO, &l.APENMB, &l.CONCEPTO, &l.DESCRIPCION}) {
      row.push_back(Cell::Text(RTrim(*text)));
    }
    const bool has_before = c.kind != LineChange::Kind::kAdded;
    const bool has_after = c.kind != LineChange::Kind::kRemoved;
    for (const LineAmount& a : kLineAmounts) {
      // A changed line's figure that changed is marked on its "after" side.
      const bool changed =
          c.kind == LineChange::Kind::kChanged && c.before.*a.field != c.after.*a.field;
      row.push_back(has_before ? Cell::Number(c.before.*a.field) : Cell::Blank());
      row.push_back(!has_after ? Cell::Blank()
                    : changed  ? Cell::Marked(c.after.*a.field)
                               : Cell::Number(c.after.*a.field));
    }
    // A side without the line counts as 0 here, although its own cells are blank. An added line of
    // 500 gives 500, a removed one -500, and a change from 120 to 100 gives -20.
    const double was = has_before ? c.before.VLRRETCPT : 0;
    const double is = has_after ? c.after.VLRRETCPT : 0;
    // Unlike the amounts above, the difference is marked for added and removed lines too, whenever
    // it is not zero.
    row.push_back(is != was ? Cell::Marked(is - was) : Cell::Number(is - was));
  }
  return t;
}

sheet::Table DiffSummaryTable(const RunDiff& diff, const std::string& before,
                              const std::string& after) {
  // The three kinds are counted here from the changes; the unchanged lines are not in that list,
  // so their number comes from the comparison itself.
  long added = 0, removed = 0, changed = 0;
  for (const LineChange& c : diff.changes) {
    if (c.kind == LineChange::Kind::kAdded) ++added;
    if (c.kind == LineChange::Kind::kRemoved) ++removed;
    if (c.kind == LineChange::Kind::kChanged) ++changed;
  }
  sheet::Table t;
  t.name = "Resumen";
  t.columns = {{"", Kind::kText, false},
               {Capitalized(before), Kind::kMoney, false},
               {Capitalized(after), Kind::kMoney, false},
               {"Diferencia", Kind::kMoney, false}};
  auto n = [](double v) { return Cell::Number(v); };
  // The counts become doubles before they are subtracted, so going from 40 lines to 38 gives -2
  // whatever integer type holds them.
  const double lines_before = static_cast<double>(diff.lines_before);
  const double lines_after = static_cast<double>(diff.lines_after);
  // A count sits on the side where its lines exist: new lines under `after`, removed ones under
  // `before`, changed and equal ones under both. Only the first two rows have a difference; in the
  // others it would say nothing, so it is blank.
  t.rows = {
      {Cell::Text("Líneas"), n(lines_before), n(lines_after), n(lines_after - lines_before)},
      {Cell::Text("Total reajuste"), n(diff.total_before), n(diff.total_after),
       n(diff.total_after - diff.total_before)},
      {Cell::Text("Líneas nuevas"), Cell::Blank(), n(static_cast<double>(added)), Cell::Blank()},
      {Cell::Text("Líneas retiradas"), n(static_cast<double>(removed)), Cell::Blank(),
       Cell::Blank()},
      {Cell::Text("Líneas cambiadas"), n(static_cast<double>(changed)),
       n(static_cast<double>(changed)), Cell::Blank()},
      {Cell::Text("Líneas iguales"), n(static_cast<double>(diff.unchanged)),
       n(static_cast<double>(diff.unchanged)), Cell::Blank()},
  };
  return t;
}

}  // namespace tavir
