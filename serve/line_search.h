// Finding, ordering and adding up a run's printed lines for the page, in memory. A search finds
// a line when each of its words lies, case and accents aside, in the employee's code or name or
// in the concept's code or description: "acosta" finds an employee by name, "R10" every concept
// whose code holds it, "castro r101" one concept of one employee. An employee's or a concept's
// code, given apart, must match exactly. The totals are those of the lines found: all of them,
// per concept and per employee. No value the page sends becomes SQL text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/lines_csv.h"

namespace tavir {

struct LineSearch {
  std::string words;     // the search, in any case, with or without accents (blank: any)
  std::string empleado;  // an employee's code, exactly (blank: any)
  std::string concepto;  // a concept's code, exactly (blank: any)
};

// `text` in lower case with the accents of Latin letters taken off ("Ñandú" -> "nandu"); other
// bytes as they are.
std::string FoldForSearch(std::string_view text);

// The lines of `all` that `search` finds, in the report's order.
std::vector<const PrintedLine*> FindLines(const std::vector<PrintedLine>& all,
                                          const LineSearch& search);

// The sum of some lines: of all that were found, of one concept's or of one employee's.
struct LineSum {
  std::string code, name;  // the concept's code and description, or the employee's; blank: all
  int lines = 0;
  double horas = 0, pagado = 0, total = 0,
         reajuste = 0;  // paid hours, paid value, total, adjustment
};

LineSum SumOf(const std::vector<const PrintedLine*>& lines);
// One sum per concept, per employee, in the order of each one's first line.
std::vector<LineSum> SumsByConcept(const std::vector<const PrintedLine*>& lines);
std::vector<LineSum> SumsByEmployee(const std::vector<const PrintedLine*>& lines);

// The columns the lines sort by ("empleado", "nombre", "concepto", "descripcion", "factor",
// "slrant", "slract", "horas", "pagado", "total", "reajuste").
const std::vector<std::string>& LineOrders();
// The columns the sums sort by: "codigo", "nombre", "lineas", "horas", "pagado", "total",
// "reajuste".
const std::vector<std::string>& SumOrders();
// Sorted by a column of those lists; stable, so equal keys keep the report's order. An order not
// in the list sorts nothing.
void SortLines(std::vector<const PrintedLine*>& lines, const std::string& order, bool descending);
void SortSums(std::vector<LineSum>& sums, const std::string& order, bool descending);

}  // namespace tavir
