#include "output/report_layout.h"

#include <string>
#include <vector>

#include "outside/base/text.h"
#include "outside/report/paper.h"
#include "outside/report/pictures.h"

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
                    int height = 0, Sum sum = Sum::kNone, int digits = 0) {
  Control c;
  c.picture = std::move(picture);
  c.x = x, c.y = y, c.width = width, c.height = height;
  c.number_value = [value] { return static_cast<double>(*value); };
  c.sum = sum;
  c.digits = digits;
  return c;
}

// The width of one picture position the layout's positions were drawn for.
constexpr int kPitch = 67;
constexpr int kPageHeaderX = 375, kPageFooterX = 375;
// The page header's mark: "PENDIENTE DE APROBACIÓN" (23 characters) takes 1875 and ends at 6146,
// before the date; every mark is drawn as wide for each of its characters.
constexpr int kMarkRight = 6146, kMarkWidth = 1875, kMarkChars = 23;

// The number columns of the detail line, left to right: the field, its picture and x, and the
// whole digits it shows in full. The totals and the column headings stand at the same right
// edges. Amounts hold 13 digits: the totals of a payroll of a million employees.
struct Column {
  double RtrRecord::*field;
  const char* picture;
  int x;
  int digits;
};
enum ColumnIndex {
  kFactor,
  kSalaryBefore,
  kSalaryAfter,
  kHoursBefore,
  kHoursAfter,
  kPaidHours,
  kPaidValue,
  kTotalValue,
  kAdjustment
};
constexpr Column kColumns[] = {
    {&RtrRecord::FCTBSC, "N-6.2", 2521, 4},     {&RtrRecord::SLRANT, "n9", 2938, 10},
    {&RtrRecord::SLRACT, "n9", 3604, 10},       {&RtrRecord::HORANTCPT, "n-9.2", 4177, 10},
    {&RtrRecord::HORACTCPT, "N-9.2", 4781, 10}, {&RtrRecord::HORPGDCPT, "N-9.2", 5396, 10},
    {&RtrRecord::VLRPGDCPT, "N-9", 6115, 13},   {&RtrRecord::VLRTTLCPT, "N-9", 6792, 13},
    {&RtrRecord::VLRRETCPT, "N-9", 7469, 13},
};

// The right edge of a detail column on the paper.
int ColumnRight(int column) {
  const Column& c = kColumns[column];
  return kReportBodyX + c.x + report::PictureChars(c.picture) * kPitch;
}

// A column heading of the page header, ending at the right edge of its column.
Control Heading(std::string text, int column, int y) {
  Control c = Label(std::move(text), ColumnRight(column) - kPageHeaderX, y);
  c.right_aligned = true;
  return c;
}

Band PageHeader(RunState& rs, App& app) {
  Band b{kPageHeaderX, 240, 13302, 1656, {}};
  auto& c = b.controls;
  c.push_back(TextField(&app.GLO.EMPRESA, "s40", 31, 21, 3573, 135));
  Control page;
  page.picture = "pPagina <<<#p";
  page.page_number = true;
  page.x = 6594, page.y = 83, page.width = 1031, page.height = 135;
  c.push_back(page);
  c.push_back(TextField(&rs.LOC.TITINF, "s60", 2104, 188, 3865, 135));
  if (!app.report_mark.empty()) {
    // Between the title and the date, on every page: a report that must not be taken for a
    // posted one. Its right edge stands before the date; a longer mark reaches further left.
    const int width = static_cast<int>(CharCount(app.report_mark)) * kMarkWidth / kMarkChars;
    c.push_back(Label(app.report_mark, kMarkRight - width, 365, width, 167));
  }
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
  // The column headings: "Salario Hora" stands over the two hourly salaries, "Horas" over the
  // two hours, "Pagado" over what was paid and "Reajuste" over the adjustment.
  c.push_back(Label("Concepto", 563, 1229, 635, 167));
  c.push_back(Heading("Salario Hora", kSalaryAfter, 1229));
  c.push_back(Heading("Horas", kHoursAfter, 1229));
  c.push_back(Heading("Pagado", kPaidValue, 1229));
  c.push_back(Heading("Reajuste", kAdjustment, 1229));
  c.push_back(Label("Empleado", 21, 1448, 604, 167));
  c.push_back(Label("Apellidos y Nombre", 823, 1448));
  c.push_back(Heading("Factor", kFactor, 1448));
  c.push_back(Heading("Anterior", kSalaryBefore, 1448));
  c.push_back(Heading("Actual", kSalaryAfter, 1448));
  c.push_back(Heading("Anterior", kHoursBefore, 1448));
  c.push_back(Heading("Actual", kHoursAfter, 1448));
  c.push_back(Heading("Horas", kPaidHours, 1448));
  c.push_back(Heading("Valor", kPaidValue, 1448));
  c.push_back(Heading("Total", kTotalValue, 1448));
  c.push_back(Heading("Valor", kAdjustment, 1448));
  return b;
}

// The six summed fields of a totals line: the picture of each and the whole digits it shows in
// full, under the columns of the hours and amounts.
struct TotalColumn {
  int column;
  const char* picture;
  int digits;
};

// A totals line: its label, then each sum ending at the right edge of its detail column.
Band Totals(RunState& rs, const char* label, int label_x, int origin_x, int height,
            const std::vector<TotalColumn>& cols, Sum sum) {
  Band b{0, 0, 0, height, {}};
  b.controls.push_back(Label(label, label_x, 21));
  for (const TotalColumn& col : cols) {
    const int x = ColumnRight(col.column) - origin_x - report::PictureChars(col.picture) * kPitch;
    b.controls.push_back(NumberField(&(rs.RTR.*kColumns[col.column].field), col.picture, x, 21, 0,
                                     0, sum, col.digits));
  }
  return b;
}

}  // namespace

ReportPage ReportPageFor(const std::string& paper) {
  ReportPage page;
  const report::Paper* p = report::FindPaper(paper);
  if (p == nullptr) return page;
  page.paper_code = p->printer_code;
  page.paper_width = p->width;
  page.paper_height = p->height;
  page.body_width += p->width - kReportPaperWidth;
  page.body_height += p->height - kReportPaperHeight;
  page.footer_y += p->height - kReportPaperHeight;
  return page;
}

report::Layout MakeRetroReportLayout(RunState& rs, App& app) {
  const ReportPage page = ReportPageFor(app.options.device.paper);
  report::Layout l;
  l.paper_width = page.paper_width, l.paper_height = page.paper_height;
  l.body_x = page.body_x, l.body_y = page.body_y;
  l.body_width = page.body_width, l.body_height = page.body_height;
  l.char_pitch = kPitch;
  l.page_header = PageHeader(rs, app);

  l.page_header.width += page.paper_width - kReportPaperWidth;
  l.group_header = Band{0, 0, page.body_width, 240, {}};
  l.group_header.controls.push_back(TextField(&app.t.EMP.rec.EMPLEADO, "s21", 31, 31, 781, 167));
  l.group_header.controls.push_back(TextField(&rs.LOC.APENMB, "s35", 1115, 31, 2229, 167));

  RtrRecord& r = rs.RTR;
  l.detail = Band{0, 0, page.body_width, kReportDetailHeight, {}};
  auto& d = l.detail.controls;
  d.push_back(TextField(&r.CONCEPTO, "S4", 448, 21));
  d.push_back(TextField(&r.DESCRIPCION, "S25", 781, 21));
  for (const Column& col : kColumns) {
    d.push_back(NumberField(&(r.*col.field), col.picture, col.x, 21, 0, 0, Sum::kNone, col.digits));
  }

  l.group_footer = Totals(rs, "Total Empleado ..........................", 2000, kReportBodyX, 229,
                          {{kHoursBefore, "N-9.2", 10},
                           {kHoursAfter, "n-9.2", 10},
                           {kPaidHours, "N-9.2", 10},
                           {kPaidValue, "N-9", 13},
                           {kTotalValue, "N-9", 13},
                           {kAdjustment, "N-9", 13}},
                          Sum::kGroup);
  l.group_footer.width = page.body_width;

  // The whole report's totals: a million employees' hours and amounts.
  l.page_footer = Totals(rs, "Total General ..........................", 1667, kPageFooterX, 198,
                         {{kHoursBefore, "N-9.2", 13},
                          {kHoursAfter, "n-9.2", 13},
                          {kPaidHours, "N-9.2", 13},
                          {kPaidValue, "N-11", 13},
                          {kTotalValue, "N-11", 13},
                          {kAdjustment, "N-11", 13}},
                         Sum::kReport);
  l.page_footer.x = kPageFooterX, l.page_footer.y = page.footer_y;
  l.page_footer.width = 13302 + page.paper_width - kReportPaperWidth;

  const std::string* empleado = &app.t.EMP.rec.EMPLEADO;
  l.break_value = [empleado] { return *empleado; };
  l.font = report::Font{"Draft 12cpi", 8, 0, 400};
  return l;
}

}  // namespace tavir
