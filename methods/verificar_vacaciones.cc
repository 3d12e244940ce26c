#include "methods/verificar_vacaciones.h"

#include "outside/base/decimal.h"
#include "outside/base/stop.h"
#include "state/run_reads.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

enum class Source { kVac, kHva };

// One vacation row as the scan sees it: leave date S and return date R.
struct VacationRow {
  std::int32_t leave = 0;
  std::int32_t back = 0;
};

class VacationScan {
 public:
  VacationScan(RunState& rs, App& app, Source source) : rs_(rs), app_(app), source_(source) {}

  void Run() {
    WorkVars& w = rs_.W;
    const FrtRecord& f = rs_.FRT;
    w.fvac = 0;
    w.MinSalVac = 999999;
    const std::string& emp = app_.t.EMP.rec.EMPLEADO;
    const bool hva = source_ == Source::kHva;
    SqlStatement shown;
    if (hva) {
      shown.Text(" SELECT * FROM HVA WHERE  HVA.EMPLEADO = ").Param(emp).Text(" ORDER BY HVA.ANO");
    } else {
      shown.Text(" SELECT * FROM VAC WHERE  VAC.EMPLEADO = ")
          .Param(emp)
          .Text(" AND  VAC.ESTADO  >= ")
          .Param("1")
          .Text(" ORDER BY VAC.ANO");
    }
    rs_.LOC.FILTER = shown.shown();
    if (f.DEBUG) {
      WriteTrace(app_,
                 std::string(hva ? " FILTRADO HVA " : " FILTRADO VAC ") + RTrim(rs_.LOC.FILTER));
    }
    static const EmployeeQuery kHistory = {"HVA", "HVA.EMPLEADO", "*", "", {}, "HVA.ANO"};
    static const EmployeeQuery kTaken = {"VAC",        "VAC.EMPLEADO", "*", " AND VAC.ESTADO >= ?",
                                         {Value("1")}, "VAC.ANO"};
    std::unique_ptr<Cursor> rows;
    Status e = app_.reads.Read(hva ? kHistory : kTaken, emp, rows);
    if (!e.ok()) StopOnRefusal(e, hva ? "HVA" : "VAC");
    if (hva) {
      app_.t.HVA.Take(std::move(rows));
    } else {
      app_.t.VAC.Take(std::move(rows));
    }
    VacationRow row;
    while (NextRow(row)) Consider(row);
    if (hva && f.DEBUG) {
      WriteTrace(app_, " fvac$ " + TraceReal(w.fvac) + " FchSalVac$ " + TraceDate(w.FchSalVac) +
                           " FchRegVac$ " + TraceDate(w.FchRegVac - 1) + " Fecha Cambio " +
                           TraceDate(app_.GLO.W_F_CAMBIO) + " Frt:ValFVac " + f.VALFVAC);
    }
    if (w.fvac == 1) ApplySpan();
  }

 private:
  bool NextRow(VacationRow& row) {
    if (source_ == Source::kHva) {
      if (!tavir::NextRow(app_.t.HVA)) return false;
      row = {app_.t.HVA.rec.F_Sal_R, app_.t.HVA.rec.F_Reg_R};
    } else {
      if (!tavir::NextRow(app_.t.VAC)) return false;
      row = {app_.t.VAC.rec.F_Sal, app_.t.VAC.rec.F_Reg};
    }
    return true;
  }

  void Consider(const VacationRow& row) {
    WorkVars& w = rs_.W;
    const FrtRecord& f = rs_.FRT;
    const bool hva = source_ == Source::kHva;
    if (hva && f.DEBUG) {
      WriteTrace(app_, " HVA:F_Reg_R " + TraceDate(row.back) + " Frt:FIniRtr " +
                           TraceDate(f.FINIRTR) + " HVA:F_Sal_R " + TraceDate(row.leave) +
                           " Frt:FFinRtr " + TraceDate(f.FFINRTR));
    }
    // The return date counts as a vacation day: a return on the window's first day qualifies.
    if (row.back < f.FINIRTR) return;
    if (row.leave > f.FFINRTR) return;
    if (hva && f.DEBUG) {
      WriteTrace(app_, " Frt:VerFSalR " + f.VERFSALR + " HVA:F_Sal_R " + TraceDate(row.leave) +
                           " Frt:FIniRtr " + TraceDate(f.FINIRTR));
    }
    if (Upper(RTrim(f.VERFSALR)) == "S" && row.leave < f.FINIRTR) return;
    if (row.leave <= w.MinSalVac) {
      w.FchSalVac = row.leave;
      w.MinSalVac = row.leave;
    }
    w.FchRegVac = row.back;
    w.fvac = 1;
  }

  void ApplySpan() {
    WorkVars& w = rs_.W;
    const FrtRecord& f = rs_.FRT;
    // The return date is the first working day after the vacation: the span ends the day before.
    w.FchIni = w.FchSalVac;
    w.FchFin = w.FchRegVac - 1;
    if (Upper(RTrim(f.VALFVAC)) == "S" && app_.GLO.W_F_CAMBIO < w.FchIni) {
      app_.GLO.W_F_CAMBIO = TruncateToInt(w.FchIni);
      if (f.DEBUG) {
        WriteTrace(app_, " Frt:ValFVac " + f.VALFVAC + " Fecha Inicial " + TraceDate(w.FchIni) +
                             " Fecha Final " + TraceDate(w.FchFin) + " Fecha Cambio " +
                             TraceDate(app_.GLO.W_F_CAMBIO));
      }
    }
  }

  RunState& rs_;
  App& app_;
  Source source_;
};

}  // namespace

void VerificarVAC(RunState& rs, App& app) { VacationScan(rs, app, Source::kVac).Run(); }

void VerificarHVA(RunState& rs, App& app) { VacationScan(rs, app, Source::kHva).Run(); }

}  // namespace tavir
