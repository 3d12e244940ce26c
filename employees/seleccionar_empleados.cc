#include "employees/seleccionar_empleados.h"

#include <unordered_set>

#include "employees/procesar_empleado.h"
#include "outside/base/stop.h"
#include "outside/desk/clipboard.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

// An explanation processes its one employee only; every other candidate is passed over.
bool PassedOver(const App& app) {
  return !app.options.only_employee.empty() &&
         !SameText(app.t.EMP.rec.EMPLEADO, app.options.only_employee);
}

void SelectByPayroll(RunState& rs, App& app) {
  const PrtRecord& prt = app.t.PRT.rec;
  std::string& filter = rs.LOC.FILTER;
  filter = " SELECT * FROM EMP  WHERE  EMP.TIPO_NOM " + RTrim(app.GLO.DRIVERPEGAR) +
           "  EMP.CLASE_NOM = " + PayrollRules::FNSQLFMT(prt.Nomina);
  if (Upper(rs.RUN.IncRet) != "S") {
    filter = RTrim(filter) + " And EMP.Estado = " + PayrollRules::FNSQLFMT(" ");
  }
  filter = Cut(RTrim(filter) + " ORDER BY EMP.APELLIDO", kFilterWidth);
  if (rs.RUN.Debug) WriteTrace(app, " loc:filter " + RTrim(filter));
  auto& emp = app.t.EMP;
  std::string statement = RTrim(filter);
  if (Status e = emp.Send(statement); !e.ok()) {
    std::string where = PutOnClipboard(statement);
    app.boxes.Show("", where);
    StopOnRefusal(e, "EMP", statement);
  }
  while (emp.Next()) {
    if (PassedOver(app)) continue;
    ProcesarEmpleado(rs, app);
    app.test_pause.AfterEmployee();
  }
}

void SelectByGrouping(RunState& rs, App& app) {
  const PrtRecord& prt = app.t.PRT.rec;
  rs.LOC.FILTER =
      Cut(" SELECT * FROM OGR  WHERE  OGR.AGRUPACION = " + PayrollRules::FNSQLFMT(prt.AGRUPACION) +
              " And " + " OGR.DATO = " + PayrollRules::FNSQLFMT(prt.DATO) + " ORDER BY OGR.OFICIO",
          kFilterWidth);
  auto& ogr = app.t.OGR;
  if (Status e = ogr.Send(RTrim(rs.LOC.FILTER)); !e.ok()) {
    StopOnRefusal(e, "OGR");
  }
  // A member listed twice is processed once, at its first row: paying it twice would be wrong.
  std::unordered_set<std::string> seen;
  auto& emp = app.t.EMP;
  while (ogr.Next()) {
    std::string member = RTrim(ogr.rec.EMPLEADO);
    if (!seen.insert(member).second) continue;
    emp.Clear();
    emp.rec.EMPLEADO = ogr.rec.EMPLEADO;
    if (!emp.FetchByKey()) continue;
    if (!SameText(RTrim(emp.rec.TIPO_NOM) + RTrim(emp.rec.CLASE_NOM), prt.Nomina)) continue;
    if (Upper(rs.RUN.IncRet) != "S" && !IsBlank(emp.rec.Estado)) continue;
    if (PassedOver(app)) continue;
    ProcesarEmpleado(rs, app);
    app.test_pause.AfterEmployee();
  }
}

}  // namespace

void SeleccionarEmpleados(RunState& rs, App& app) {
  if (SameCode(rs.LOC.TPFIL, "Empleado")) {
    SelectByPayroll(rs, app);
  } else if (SameCode(rs.LOC.TPFIL, "Agrupacion")) {
    SelectByGrouping(rs, app);
  }
}

}  // namespace tavir
