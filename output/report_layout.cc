#include "output/report_layout.h"

#include <string>

namespace tavir {
namespace {

using report::Band;
using report::Control;
using report::Sum;

Control Label(std::string text, int x, int y, int width = 0, int height = 0) {
  Control c;
  c.text = std::move(text);
  c.x = x, c.y = y, c.width = width, c.height = height;
  return c;
}

Control TextField(const std::string* value, std::string picture, int x, int y, int width = 0,
                  int height = 0) {
  Control c;
  c.picture = std::move(picture);
  c.x = x, c.y = y, c.width = width, c.height = height;
  c.text_value = [value] { return *value; };
  return c;
}

template <class T>
Control NumberField(const T* value, std::string picture, int x, int y, int width = 0,
                    int height = 0, Sum sum = Sum::kNone) {
  Control c;
  c.picture = std::move(picture);
  c.x = x, c.y = y, c.width = width, c.height = height;
  c.number_value = [value] { return static_cast<double>(*value); };
  c.sum = sum;
  return c;
}

Band PageHeader(RunState& rs, App& app) {
  Band b{375, 240, 13302, 1656, {}};
  auto& c = b.controls;
  c.push_back(TextField(&app.GLO.EMPRESA, "s40", 31, 21, 3573, 135));
  Control page;
  page.picture = "pPagina <<<#p";
  page.page_number = true;
  page.x = 6594, page.y = 83, page.width = 1031, page.height = 135;
  c.push_back(page);
  c.push_back(TextField(&rs.LOC.TITINF, "s60", 2104, 188, 3865, 135));
  c.push_back(Label("Sistema - Korvanel", 31, 198, 2063, 135));
  c.push_back(Label("Fecha :", 6198, 260, 760, 135));
  c.push_back(NumberField(&app.GLO.FECHA, "d6.", 6979, 260, 917, 135));
  c.push_back(Label("Ref - TAVIR", 21, 365));
  c.push_back(TextField(&app.GLO.USUARIO, "s12", 1885, 365, 990, 135));
  c.push_back(Label("Hora :", 6198, 427, 760, 135));
  c.push_back(NumberField(&app.GLO.HORA, "t4.", 6979, 427, 917, 135));
  c.push_back(Label("Periodo de Pago : Del", 2292, 563));
  c.push_back(NumberField(&rs.RPT.DIAINI, "D6.", 3521, 563, 625, 135));
  c.push_back(Label("Al ", 4333, 552, 167, 135));
  c.push_back(NumberField(&rs.RPT.DIAFIN, "D6.", 4823, 563, 625, 135));
  c.push_back(Label("Nomina :", 2729, 719));
  c.push_back(TextField(&app.t.NOM.rec.DESCRIPCION, "s30", 3292, 719, 1958, 135));
  c.push_back(Label("Retroactividad del ", 2438, 906));
  c.push_back(NumberField(&rs.RPT.FCHINI, "D6.", 3521, 906, 625, 135));
  c.push_back(Label("Al ", 4333, 906, 167, 135));
  c.push_back(NumberField(&rs.RPT.FCHFNL, "D6.", 4823, 906, 625, 135));
  c.push_back(Label("Concepto", 563, 1229, 635, 167));
  c.push_back(Label("Salario Hora", 3313, 1229));
  c.push_back(Label("Horas", 4615, 1229));
  c.push_back(Label("Pagado", 5719, 1229));
  c.push_back(Label("Reajuste", 7271, 1229, 469, 167));
  c.push_back(Label("Empleado", 21, 1448, 604, 167));
  c.push_back(Label("Apellidos y Nombre", 823, 1448));
  c.push_back(Label("Factor", 2646, 1448));
  c.push_back(Label("Anterior", 3146, 1448));
  c.push_back(Label("Actual", 3760, 1448));
  c.push_back(Label("Anterior", 4281, 1448));
  c.push_back(Label("Actual", 4865, 1448));
  c.push_back(Label("Horas", 5510, 1448));
  c.push_back(Label("Valor", 6094, 1448));
  c.push_back(Label("Total", 6917, 1448));
  c.push_back(Label("Valor", 7583, 1448));
  return b;
}

// The six summed fields of the totals lines: pictures and x positions per line.
struct TotalColumn {
  const double* value;
  const char* picture;
  int x;
};

Band Totals(const char* label, int label_x, int height, const std::vector<TotalColumn>& cols,
            Sum sum) {
  Band b{0, 0, 0, height, {}};
  b.controls.push_back(Label(label, label_x, 21));
  for (const TotalColumn& col : cols) {
    b.controls.push_back(NumberField(col.value, col.picture, col.x, 21, 0, 0, sum));
  }
  return b;
}

}  // namespace

report::Layout MakeRetroReportLayout(RunState& rs, App& app) {
  report::Layout l;
  l.paper_width = 14000, l.paper_height = 11000;
  l.body_x = 365, l.body_y = 1927, l.body_width = 13313, l.body_height = 8323;
  l.page_header = PageHeader(rs, app);

  l.group_header = Band{0, 0, 13313, 240, {}};
  l.group_header.controls.push_back(TextField(&app.t.EMP.rec.EMPLEADO, "s21", 31, 31, 781, 167));
  l.group_header.controls.push_back(TextField(&rs.LOC.APENMB, "s35", 1115, 31, 2229, 167));

  RtrRecord& r = rs.RTR;
  l.detail = Band{0, 0, 13313, 198, {}};
  auto& d = l.detail.controls;
  d.push_back(TextField(&r.CONCEPTO, "S4", 448, 21));
  d.push_back(TextField(&r.DESCRIPCION, "S25", 781, 21));
  d.push_back(NumberField(&r.FCTBSC, "N-6.2", 2521, 21));
  d.push_back(NumberField(&r.SLRANT, "n9", 2938, 21));
  d.push_back(NumberField(&r.SLRACT, "n9", 3604, 21));
  d.push_back(NumberField(&r.HORANTCPT, "n-9.2", 4177, 21));
  d.push_back(NumberField(&r.HORACTCPT, "N-9.2", 4781, 21));
  d.push_back(NumberField(&r.HORPGDCPT, "N-9.2", 5396, 21));
  d.push_back(NumberField(&r.VLRPGDCPT, "N-9", 6115, 21));
  d.push_back(NumberField(&r.VLRTTLCPT, "N-9", 6792, 21));
  d.push_back(NumberField(&r.VLRRETCPT, "N-9", 7469, 21));

  l.group_footer = Totals("Total Empleado ..........................", 2000, 229,
                          {{&r.HORANTCPT, "N-9.2", 4198},
                           {&r.HORACTCPT, "n-9.2", 4781},
                           {&r.HORPGDCPT, "N-9.2", 5396},
                           {&r.VLRPGDCPT, "N-9", 6115},
                           {&r.VLRTTLCPT, "N-9", 6792},
                           {&r.VLRRETCPT, "N-9", 7469}},
                          Sum::kGroup);
  l.group_footer.width = 13313;

  l.page_footer = Totals("Total General ..........................", 1667, 198,
                         {{&r.HORANTCPT, "N-9.2", 4188},
                          {&r.HORACTCPT, "n-9.2", 4771},
                          {&r.HORPGDCPT, "N-9.2", 5396},
                          {&r.VLRPGDCPT, "N-11", 6010},
                          {&r.VLRTTLCPT, "N-11", 6688},
                          {&r.VLRRETCPT, "N-11", 7365}},
                         Sum::kReport);
  l.page_footer.x = 375, l.page_footer.y = 10292, l.page_footer.width = 13302;

  const std::string* empleado = &app.t.EMP.rec.EMPLEADO;
  l.break_value = [empleado] { return *empleado; };
  l.font = report::Font{"Draft 12cpi", 8, 0, 400};
  return l;
}

}  // namespace tavir
