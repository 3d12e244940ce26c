/*
 * Reads the payroll types and classes of PRT, adds to each its name from NOM and its calendar from
 * CPR, and then sets the journal's completed runs against them. Payrolls builds two lists in step,
 * the payrolls and their window codes, and hands each pair to PlaceInJournal. The calendars must
 * be filled by then, because window dates and the next period are looked up in them. Printers
 * works apart from this, with its own mutex and a short-lived answer, so it does not wait for a
 * database read.
 */
#include "serve/catalog.h"

#include <algorithm>

#include "journal/journal_queries.h"
#include "journal/reversal.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "outside/desk/printer_list.h"
#include "run/double_pay.h"

namespace tavir {
namespace {

// A period's codes, as the calendar writes them.
struct PeriodCodes {
  std::string ano, mes, prd;
};

bool Same(const CatalogPeriod& p, const PeriodCodes& c) {
  return SameCode(p.ano, c.ano) && SameCode(p.mes, c.mes) && SameCode(p.prd, c.prd);
}

}  // namespace

// PRT's first and last periods of the retroactive window.
struct Catalog::PrtWindow {
  PeriodCodes first, last;
};

void Catalog::PlaceInJournal(CatalogPayroll& p, const PrtWindow& window,
                             const std::vector<CatalogLastRun>& completed) {
  // PRT names its window by codes, and the dates come from the calendar. A code with no period in
  // the calendar leaves its date at 0.
  for (const CatalogPeriod& c : p.periods) {
    if (Same(c, window.first)) p.window_first = c.f_inicio;
    if (Same(c, window.last)) p.window_last = c.f_fin;
  }
  // The runs come newest first: the payroll's own last one, and the last over its window.
  bool own_found = false;
  for (const CatalogLastRun& run : completed) {
    const bool own = SameCode(run.tipo, p.tipo) && SameCode(run.clase, p.clase);
    if (own && !own_found) {
      // Set before the period is looked up: when the newest own run's period is not in the
      // calendar, older runs are not tried and next_period stays 0.
      own_found = true;
      const PeriodCodes done{run.ano, run.mes, run.prd};
      for (std::size_t i = 0; i < p.periods.size(); ++i) {
        // With 12 periods, a last run at index 4 offers index 5, and one at index 11 offers 11
        // again. The subtraction cannot wrap, as this loop has no pass over an empty calendar.
        if (Same(p.periods[i], done)) p.next_period = std::min(i + 1, p.periods.size() - 1);
      }
    }
    // An id of 0 means none found yet, so the newest overlapping run is kept, whichever payroll it
    // belongs to.
    if (p.last_over_window.id == 0 &&
        WindowsOverlap(run.window_first, run.window_last, p.window_first, p.window_last)) {
      p.last_over_window = run;
    }
  }
}

std::vector<std::string> Catalog::Printers(std::string* default_printer,
                                           std::string* default_media) {
  std::lock_guard lock(printers_mu_);
  const auto now = std::chrono::steady_clock::now();
  // The flag is needed because a steady clock's starting point is unspecified, so a default time
  // cannot stand for "not asked yet".
  if (!printers_known_ || now - printers_read_ >= kPrintersKept) {
    default_printer_.clear();
    printers_ = ListPrinters(&default_printer_);
    default_media_ = printers_.empty() ? "" : DefaultMedia(default_printer_);
    // The clock is read again so that the age counts from the answer; a slow print server does not
    // use up the time it is kept.
    printers_read_ = std::chrono::steady_clock::now();
    printers_known_ = true;
  }
  if (default_printer != nullptr) *default_printer = default_printer_;
  if (default_media != nullptr) *default_media = default_media_;
  return printers_;
}

std::vector<CatalogPayroll> Catalog::Payrolls(std::string& error) {
  // Held until the return, CompletedRuns included, since the reads share db_.
  std::lock_guard lock(mu_);
  std::vector<CatalogPayroll> list;
  error.clear();
  std::vector<PrtWindow> windows;
  Table<PrtRecord> prt(*db_);
  Table<NomRecord> nom(*db_);
  Table<CprRecord> cpr(*db_);
  // A refused read is said as the table's, never taken for an empty list.
  auto refused = [&error](const char* table, const Status& e) {
    error = std::string("No se pudo leer ") + table + ": " + e.text;
    // Rows read so far are dropped; the filled error tells this apart from a PRT without rows.
    return std::vector<CatalogPayroll>{};
  };
  if (Status e = prt.Send("SELECT * FROM PRT ORDER BY TIPO_NOM, CLASE_NOM"); !e.ok()) {
    return refused("PRT", e);
  }
  for (;;) {
    StatusOr<bool> row = prt.Next();
    if (!row.ok()) return refused("PRT", row.status());
    if (!*row) break;
    CatalogPayroll p;
    p.tipo = RTrim(prt.rec.TIPO_NOM);
    p.clase = RTrim(prt.rec.CLASE_NOM);
    p.agrupacion = RTrim(prt.rec.AGRUPACION);
    p.agrup_cpt = RTrim(prt.rec.Agrup_CPT);
    p.cpt_ret = RTrim(prt.rec.Cpt_Ret);
    p.nomina = RTrim(prt.rec.DESCRIPCION);
    list.push_back(std::move(p));
    windows.push_back({{RTrim(prt.rec.ANO_INI), RTrim(prt.rec.MES_INI), RTrim(prt.rec.PRD_INI)},
                       {RTrim(prt.rec.ANO_FIN), RTrim(prt.rec.MES_FIN), RTrim(prt.rec.PRD_FIN)}});
  }
  for (CatalogPayroll& p : list) {
    nom.Clear();
    nom.rec.TIPO_NOM = p.tipo;
    nom.rec.CLASE_NOM = p.clase;
    StatusOr<bool> found = nom.FetchByKey();
    if (!found.ok()) return refused("NOM", found.status());
    // A payroll missing from NOM stays in the list with an empty descripcion.
    if (*found) p.descripcion = RTrim(nom.rec.DESCRIPCION);
    const Value key[] = {Value(p.tipo), Value(p.clase)};
    // The order matters: PlaceInJournal takes index + 1 as the following period.
    if (Status e = cpr.Send(
            "SELECT * FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? ORDER BY ANO, MES, PRD", key);
        !e.ok()) {
      return refused("CPR", e);
    }
    for (;;) {
      StatusOr<bool> row = cpr.Next();
      if (!row.ok()) return refused("CPR", row.status());
      if (!*row) break;
      p.periods.push_back({RTrim(cpr.rec.ANO), RTrim(cpr.rec.MES), RTrim(cpr.rec.PRD),
                           cpr.rec.F_INICIO, cpr.rec.F_FIN});
    }
  }
  std::vector<CatalogLastRun> completed;
  if (Status e = CompletedRuns(completed); !e.ok()) return refused("JRN", e);
  // The index pairs each payroll with its own window, pushed in the same pass over PRT.
  for (std::size_t i = 0; i < list.size(); ++i) PlaceInJournal(list[i], windows[i], completed);
  return list;
}

Status Catalog::CompletedRuns(std::vector<CatalogLastRun>& runs) {
  const Value params[] = {Value(std::string(kActionRun)), Value(std::string(kRunCompleted))};
  std::unique_ptr<Cursor> rows;
  if (Status e = db_->Query("SELECT ID, TIPO_NOM, CLASE_NOM, ANO, MES, PRD, STARTED, FCHINI,"
                            " FCHFNL, NOVELTIES FROM JRN WHERE ACTION = ? AND STATUS = ?"
                            " ORDER BY ID DESC",
                            params, rows);
      !e.ok()) {
    return e;
  }
  while (rows->Next()) {
    CatalogLastRun r;
    r.id = table_detail::ValueToWhole(rows->Get(0));
    for (auto [column, field] : {std::pair{1, &r.tipo},
                                 {2, &r.clase},
                                 {3, &r.ano},
                                 {4, &r.mes},
                                 {5, &r.prd},
                                 {6, &r.started}}) {
      *field = RTrim(table_detail::ValueToText(rows->Get(column)));
    }
    r.window_first = table_detail::ValueToDay(rows->Get(7), nullptr);
    r.window_last = table_detail::ValueToDay(rows->Get(8), nullptr);
    r.novelties = table_detail::ValueToWhole(rows->Get(9));
    runs.push_back(std::move(r));
  }
  // Next gives false both at the end and on a failure, so the error is asked for here; without it
  // a broken read would pass for a short journal.
  return rows->error();
}

}  // namespace tavir
