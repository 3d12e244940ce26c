/*
 * Builds three tables from the same printed lines: one row per line, one per concept and one per
 * employee. kLineAmounts drives the amount columns of them all, its order fixing both headings and
 * cells, so an entry changed there reaches each table. The two totals tables share AddSumColumns,
 * EmptyRow and AddInto, which agree on one layout: texts, line count, then the amounts marked as
 * totalled.
 */
#include "output/lines_sheet.h"

#include <map>

#include "outside/base/text.h"

namespace tavir {

using sheet::Cell;
using sheet::Kind;

const LineAmount kLineAmounts[9] = {
    {"Factor", Kind::kFactor, false, &PrintedLine::FCTBSC},
    {"Salario hora anterior", Kind::kMoney, false, &PrintedLine::SLRANT},
    {"Salario hora actual", Kind::kMoney, false, &PrintedLine::SLRACT},
    {"Horas anteriores", Kind::kHours, true, &PrintedLine::HORANTCPT},
    {"Horas actuales", Kind::kHours, true, &PrintedLine::HORACTCPT},
    {"Horas pagadas", Kind::kHours, true, &PrintedLine::HORPGDCPT},
    {"Valor pagado", Kind::kMoney, true, &PrintedLine::VLRPGDCPT},
    {"Valor total", Kind::kMoney, true, &PrintedLine::VLRTTLCPT},
    {"Reajuste", Kind::kMoney, true, &PrintedLine::VLRRETCPT},
};

sheet::Table LinesTable(const std::vector<PrintedLine>& lines, const std::string& name) {
  sheet::Table t;
  t.name = name;
  t.total_label = "Total General";
  t.columns = {{"Empleado", Kind::kText, false},
               {"Apellidos y nombre", Kind::kText, false},
               {"Concepto", Kind::kText, false},
               {"Descripción", Kind::kText, false}};
  for (const LineAmount& a : kLineAmounts) t.columns.push_back({a.header, a.kind, a.total});
  t.rows.reserve(lines.size());
  for (const PrintedLine& l : lines) {
    std::vector<Cell>& row = t.rows.emplace_back();
    row.reserve(t.columns.size());
    for (const std::string* text : {&l.EMPLEADO, &l.APENMB, &l.CONCEPTO, &l.DESCRIPCION}) {
      row.push_back(Cell::Text(RTrim(*text)));
    }
    for (const LineAmount& a : kLineAmounts) row.push_back(Cell::Number(l.*a.field));
  }
  return t;
}

namespace {

// The columns of a totals table after its texts: the lines, then the summed amounts.
void AddSumColumns(sheet::Table& t) {
  // Six of the nine amounts are totalled, so with two texts and the count a totals table has nine
  // columns.
  t.columns.push_back({"Líneas", Kind::kCount, true});
  for (const LineAmount& a : kLineAmounts) {
    if (a.total) t.columns.push_back({a.header, a.kind, true});
  }
}

// Adds a line into a totals row that holds the texts first (`texts` of them).
void AddInto(std::vector<Cell>& row, std::size_t texts, const PrintedLine& l) {
  std::size_t i = texts;
  // Walks the row in the order AddSumColumns laid out; filtering on the same `total` flag keeps
  // each sum under its heading.
  row[i++].number += 1;
  for (const LineAmount& a : kLineAmounts) {
    if (a.total) row[i++].number += l.*a.field;
  }
}

std::vector<Cell> EmptyRow(std::vector<Cell> texts, std::size_t columns) {
  // Cells past the texts start as the number 0, ready for AddInto to add to.
  texts.resize(columns, Cell::Number(0));
  return texts;
}

}  // namespace

sheet::Table ConceptTotalsTable(const std::vector<PrintedLine>& lines) {
  sheet::Table t;
  t.name = "Por concepto";
  t.total_label = "Total General";
  t.columns = {{"Concepto", Kind::kText, false}, {"Descripción", Kind::kText, false}};
  AddSumColumns(t);
  std::map<std::string, std::vector<Cell>> rows;
  for (const PrintedLine& l : lines) {
    const std::string code = RTrim(l.CONCEPTO);
    // Keyed by the code in upper case, so "a1" and "A1" share a row, which shows the code and
    // description of the first line met.
    auto [it, added] = rows.try_emplace(Upper(code));
    if (added) {
      it->second = EmptyRow({Cell::Text(code), Cell::Text(RTrim(l.DESCRIPCION))}, t.columns.size());
    }
    AddInto(it->second, 2, l);
  }
  for (auto& [code, row] : rows) t.rows.push_back(std::move(row));
  return t;
}

sheet::Table EmployeeTotalsTable(const std::vector<PrintedLine>& lines) {
  sheet::Table t;
  t.name = "Por empleado";
  t.total_label = "Total General";
  t.columns = {{"Empleado", Kind::kText, false}, {"Apellidos y nombre", Kind::kText, false}};
  AddSumColumns(t);
  std::map<std::string, std::size_t> at;
  for (const PrintedLine& l : lines) {
    const std::string code = RTrim(l.EMPLEADO);
    // The map holds a row's index, not its address, because growing t.rows may move the rows; the
    // size before the push is the new row's index. Codes differing in case stay separate here.
    auto [it, added] = at.try_emplace(code, t.rows.size());
    if (added) {
      t.rows.push_back(EmptyRow({Cell::Text(code), Cell::Text(RTrim(l.APENMB))}, t.columns.size()));
    }
    AddInto(t.rows[it->second], 2, l);
  }
  return t;
}

}  // namespace tavir
