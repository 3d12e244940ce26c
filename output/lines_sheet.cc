#include "output/lines_sheet.h"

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

}  // namespace tavir
