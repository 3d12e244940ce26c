#include "demo/demo_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "outside/base/dates.h"
#include "outside/db/row_queue.h"
#include "outside/db/table.h"

namespace tavir {
namespace {

constexpr const char* kTipo = "01";
constexpr const char* kClase = "01";
constexpr const char* kRetroGroup = "RETRO";   // PRT:Agrup_CPT
constexpr const char* kRetroConcept = "R100";  // PRT:Cpt_Ret: the concept of the novelties
constexpr const char* kAccumConcept = "R200";  // "Frt:CptAcu" of the accumulating concept
constexpr const char* kSeniorityTable = "ANT";
constexpr int kCalendarFirstYear = 2023;
constexpr int kCalendarYears = 2;
// The retroactive window is January to June 2024; the run is for July 2024.
constexpr int kWindowYear = 2024, kWindowFirstMonth = 1, kWindowLastMonth = 6;
constexpr int kRunMonth = 7;
constexpr double kHoursPerPeriod = 240, kHoursPerDay = 8, kDaysPerMonth = 30;
// Employees whose rows are written together.
constexpr int kEmployeesPerWrite = 500;

// Paid concepts and the groupings (CAD) that the retroactive concepts' parameters name.
constexpr const char* kSalary = "S001";
constexpr const char* kOvertime = "H001";
constexpr const char* kVacationPay = "V001";
constexpr const char* kBonus = "B001";

// The demo's own generator (SplitMix64), so that one seed gives the same rows with every
// standard library.
class DemoRandom {
 public:
  explicit DemoRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from lo to hi, both included.
  int Between(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Next() % N];
  }

 private:
  std::uint64_t state_;
};

constexpr const char* kGivenNames[] = {
    "María José", "José Luis",  "Ana",     "Luis Fernando", "Carmen",   "Andrés",  "Lucía",
    "Sofía",      "Juan Pablo", "Camila",  "Jesús",         "Ángela",   "Martín",  "Valentina",
    "Raúl",       "Inés",       "Diego",   "Paula",         "Héctor",   "Beatriz", "Óscar",
    "Natalia",    "Germán",     "Marisol", "Iván",          "Daniela",  "Nicolás", "Verónica",
    "Tomás",      "Elena",      "Carlos",  "Patricia",      "Fernando", "Adriana", "Jorge"};

constexpr const char* kSurnames[] = {
    "García",   "Rodríguez", "Martínez", "López",     "González", "Pérez",        "Sánchez",
    "Ramírez",  "Torres",    "Flores",   "Rivera",    "Gómez",    "Díaz",         "Muñoz",
    "Castillo", "Jiménez",   "Ruiz",     "Hernández", "Vargas",   "Romero",       "Suárez",
    "Peña",     "Núñez",     "Ortiz",    "Castro",    "Rojas",    "Morales",      "Mendoza",
    "Ibáñez",   "Cárdenas",  "O'Neill",  "Quintero",  "Salazar",  "D'Alessandro", "Acosta",
    "Benítez",  "Valencia",  "Restrepo", "Zapata",    "Londoño"};

constexpr const char* kDepartments[] = {"ADMINISTRACION", "VENTAS",   "PRODUCCION",
                                        "LOGISTICA",      "SISTEMAS", "FINANZAS"};
constexpr const char* kCities[] = {"BOGOTA", "MEDELLIN", "CALI", "BARRANQUILLA", "BUCARAMANGA"};

struct Param {
  const char* key;
  const char* value;
};

// One retroactive type code with the parameters its rules need to give a real adjustment. The
// vacation types (V, VU, VN, BV) take their window from the employee's vacation, which the demo
// puts around the salary change; VN and BV end the employee when nothing was paid, so they count
// the vacation pay of the report's range ("Frt:FPagoCpr" "S").
struct TypeSetup {
  const char* code;
  const char* description;
  std::vector<Param> params;
};

const std::vector<TypeSetup>& TypeSetups() {
  static const std::vector<TypeSetup> kSetups = {
      {"V",
       "Retroactivo Vacaciones",
       {{"Frt:AgrPago", "PVAC"},
        {"Frt:FPagoCpr", "S"},
        {"Frt:AfecACU", "S"},
        {"Frt:AnoAcu", "2024"},
        {"Frt:MesAcu", "07"},
        {"Frt:PerAcu", "01"},
        {"Frt:CptAcu", kAccumConcept}}},
      {"VU", "Retroactivo Aumento Vacac.", {{"Frt:AgrOBase", "PBON"}}},
      {"VN",
       "Retroactivo Vacac. en Nómina",
       {{"Frt:AgrPago", "PVAC"}, {"Frt:FPagoCpr", "S"}, {"Frt:VerFecHVA", "S"}}},
      {"DS", "Retroactivo Sueldo Básico", {{"Frt:NvAdicional", "S"}}},
      {"DF",
       "Retroactivo Salario Promedio",
       {{"Frt:AgrPago", "PSAL"},
        {"Frt:FPagoCpr", "S"},
        {"Frt:promedio", "S"},
        {"Frt:Agrpromedio", "PROM"},
        {"Frt:Diaspromedio", "180"}}},
      {"P",
       "Retroactivo Recargo Extras",
       {{"Frt:AgrPago", "PHEX"}, {"Frt:FPagoCpr", "S"}, {"Frt:FactorPgd", "10"}}},
      {"PV", "Retroactivo Prima Vacaciones", {{"Frt:AgrPago", "PVAC"}, {"Frt:FPagoCpr", "S"}}},
      {"T",
       "Retroactivo Prima Antigüedad",
       {{"FRT:TablaAntg", kSeniorityTable}, {"FRT:DiasAno", "36500"}, {"FRT:VerEMR", "S"}}},
      {"TN",
       "Retroactivo Aumento Antigüedad",
       {{"FRT:TablaAntg", kSeniorityTable}, {"FRT:DiasAno", "36500"}}},
      {"BV", "Retroactivo Bono Vacacional", {{"Frt:AgrPago", "PVAC"}, {"Frt:FPagoCpr", "S"}}},
      {"DD", "Retroactivo Días Antes", {}},
      {"H", "Retroactivo Día de Aumento", {{"Frt:FactDiasPag", "3000"}}},
      {"HE",
       "Retroactivo Horas Extras",
       {{"Frt:AgrPago", "PHEX"}, {"Frt:FPagoCpr", "S"}, {"Frt:Factor", "12500"}}},
      {"CW", "Retroactivo Días Después", {{"Frt:TipCld", "C"}}},
  };
  return kSetups;
}

std::string ConceptCode(int index) {
  // R101 .. R999, then four digits.
  if (index < 899) return fmt::format("R{:03d}", 101 + index);
  return fmt::format("{:04d}", 1000 + (index - 899));
}

std::string Two(int n) { return fmt::format("{:02d}", n); }

std::int32_t MonthEnd(int year, int month) {
  return ToDayNumber(year, month, DaysInMonth(year, month));
}

double RoundTo(double value, double unit) { return std::round(value / unit) * unit; }

// Inserts every row through the payroll tables' own buffers and the first refusal is kept. The
// rows are kept and written together every so many employees (Flush): on PostgreSQL one COPY per
// table instead of a round trip per row.
class Writer {
 public:
  explicit Writer(Database& db)
      : queue_(db),
        EMP(db),
        PRT(db),
        NOM(db),
        TNM(db),
        CPR(db),
        CPT(db),
        CAD(db),
        HSL(db),
        VAC(db),
        HVA(db),
        EMR(db),
        VLD(db),
        TAG(db),
        ACU(db),
        TEV(db),
        VSV(db),
        VCP(db) {
    EMP.AddThrough(&queue_);
    PRT.AddThrough(&queue_);
    NOM.AddThrough(&queue_);
    TNM.AddThrough(&queue_);
    CPR.AddThrough(&queue_);
    CPT.AddThrough(&queue_);
    CAD.AddThrough(&queue_);
    HSL.AddThrough(&queue_);
    VAC.AddThrough(&queue_);
    HVA.AddThrough(&queue_);
    EMR.AddThrough(&queue_);
    VLD.AddThrough(&queue_);
    TAG.AddThrough(&queue_);
    ACU.AddThrough(&queue_);
    TEV.AddThrough(&queue_);
    VSV.AddThrough(&queue_);
    VCP.AddThrough(&queue_);
    queue_.Hold(true);
  }

  template <class R>
  void Add(Table<R>& table) {
    if (!error_.ok()) return;
    error_ = table.Add();
  }
  // Writes the rows kept so far; the first refused row is the error.
  void Flush() {
    queue_.Flush([this](std::string_view, const Status& refusal) {
      if (error_.ok()) error_ = refusal;
    });
  }
  const Status& error() const { return error_; }

 private:
  RowQueue queue_;  // before the tables, which add through it

 public:
  Table<EmpRecord> EMP;
  Table<PrtRecord> PRT;
  Table<NomRecord> NOM;
  Table<TnmRecord> TNM;
  Table<CprRecord> CPR;
  Table<CptRecord> CPT;
  Table<CadRecord> CAD;
  Table<HslRecord> HSL;
  Table<VacRecord> VAC;
  Table<HvaRecord> HVA;
  Table<EmrRecord> EMR;
  Table<VldRecord> VLD;
  Table<TagRecord> TAG;
  Table<AcuRecord> ACU;
  Table<TevRecord> TEV;
  Table<VsvRecord> VSV;
  Table<VcpRecord> VCP;

 private:
  Status error_;
};

void AddConcept(Writer& w, const std::string& code, const std::string& description, double factor) {
  w.CPT.Clear();
  w.CPT.rec.CONCEPTO = code;
  w.CPT.rec.DESCRIPCION = description;
  w.CPT.rec.FCTBSC = factor;
  w.Add(w.CPT);
}

void AddGrouping(Writer& w, const std::string& group, const std::string& member) {
  w.CAD.Clear();
  w.CAD.rec.AGRUPACION = group;
  w.CAD.rec.CONCEPTO = member;
  w.Add(w.CAD);
}

void WriteSetup(Writer& w, int concepts) {
  w.TNM.Clear();
  w.TNM.rec = {kTipo, kHoursPerPeriod, kHoursPerDay, kDaysPerMonth};
  w.Add(w.TNM);

  w.NOM.Clear();
  w.NOM.rec = {kTipo, kClase, "Nómina Mensual Empleados"};
  w.Add(w.NOM);

  auto& prt = w.PRT.rec;
  w.PRT.Clear();
  prt.TIPO_NOM = kTipo;
  prt.CLASE_NOM = kClase;
  prt.DESCRIPCION = "Retroactivo Nómina Mensual";
  prt.Agrup_CPT = kRetroGroup;
  prt.Cpt_Ret = kRetroConcept;
  prt.Nomina = std::string(kTipo) + kClase;
  prt.ANO_INI = std::to_string(kWindowYear);
  prt.MES_INI = Two(kWindowFirstMonth);
  prt.PRD_INI = "01";
  prt.ANO_FIN = std::to_string(kWindowYear);
  prt.MES_FIN = Two(kWindowLastMonth);
  prt.PRD_FIN = "01";
  prt.CODNOV = "RT";
  w.Add(w.PRT);

  // Monthly calendar: one period per month.
  for (int y = kCalendarFirstYear; y < kCalendarFirstYear + kCalendarYears; ++y) {
    for (int m = 1; m <= 12; ++m) {
      w.CPR.Clear();
      auto& cpr = w.CPR.rec;
      cpr.TIPO_NOM = kTipo;
      cpr.CLASE_NOM = kClase;
      cpr.ANO = std::to_string(y);
      cpr.MES = Two(m);
      cpr.PRD = "01";
      cpr.F_INICIO = ToDayNumber(y, m, 1);
      cpr.F_FIN = MonthEnd(y, m);
      cpr.CODNOV = "01";
      w.Add(w.CPR);
    }
  }

  AddConcept(w, kRetroConcept, "Reajuste Salarial Retroactivo", 1);
  AddConcept(w, kAccumConcept, "Acumulado Retroactivo Vacaciones", 1);
  AddConcept(w, kSalary, "Sueldo Básico", 1);
  AddConcept(w, kOvertime, "Horas Extras Diurnas", 1.25);
  AddConcept(w, kVacationPay, "Vacaciones Disfrutadas", 1);
  AddConcept(w, kBonus, "Bonificacion Trimestral", 1);
  AddGrouping(w, "PSAL", kSalary);
  AddGrouping(w, "PHEX", kOvertime);
  AddGrouping(w, "PVAC", kVacationPay);
  AddGrouping(w, "PBON", kBonus);
  AddGrouping(w, "PBON", kOvertime);
  AddGrouping(w, "PROM", kOvertime);
  AddGrouping(w, "PROM", kBonus);

  const auto& setups = TypeSetups();
  for (int i = 0; i < concepts; ++i) {
    const TypeSetup& setup = setups[static_cast<std::size_t>(i) % setups.size()];
    std::string code = ConceptCode(i);
    std::string description = setup.description;
    if (i >= static_cast<int>(setups.size())) {
      description =
          fmt::format("{} {}", description.substr(0, 26), i / static_cast<int>(setups.size()) + 1);
    }
    AddConcept(w, code, description, 1);
    AddGrouping(w, kRetroGroup, code);
    w.VCP.Clear();
    w.VCP.rec = {code, "Frt:TpRtr", setup.code};
    w.Add(w.VCP);
    for (const Param& p : setup.params) {
      w.VCP.rec = {code, p.key, p.value};
      w.Add(w.VCP);
    }
  }

  w.VSV.Clear();
  w.VSV.rec = {"Frt:Debug", "0", "Ver Generacion Global de Rectroactivo", "Numerica"};
  w.Add(w.VSV);

  w.VLD.Clear();
  w.VLD.rec.SUMA_DIA = "S";
  w.Add(w.VLD);

  // Seniority table: percentage by completed years of service (HASTA 0: no upper bound).
  const TagRecord kTag[] = {{kSeniorityTable, "", 0, 2, 2},
                            {kSeniorityTable, "", 2, 5, 4},
                            {kSeniorityTable, "", 5, 10, 6},
                            {kSeniorityTable, "", 10, 20, 8},
                            {kSeniorityTable, "", 20, 0, 10}};
  for (const auto& tag : kTag) {
    w.TAG.rec = tag;
    w.Add(w.TAG);
  }

  w.TEV.rec = {"RT", "Retroactivo"};
  w.Add(w.TEV);
  w.TEV.rec = {"NM", "Nómina Ordinaria"};
  w.Add(w.TEV);
}

// One employee with salary history, paid lines, vacations and earlier employments.
void WriteEmployee(Writer& w, DemoRandom& rnd, int index, const DemoSize& size) {
  const std::int32_t window_first = ToDayNumber(kWindowYear, kWindowFirstMonth, 1);
  const std::int32_t window_last = MonthEnd(kWindowYear, kWindowLastMonth);

  // Most changes fall inside the window; some before it (already paid), a few employees have no
  // change at all, and a few are retired. The first three are always active and in the window,
  // so that even a small demo has the names with a quote and an accent in its report.
  int kind = index < 3 ? 100 : rnd.Between(1, 100);
  bool retired = kind <= 3;
  bool no_change = kind > 3 && kind <= 5;
  bool in_window = kind > 15 || retired;
  std::int32_t change = 0;
  if (!no_change) {
    change = in_window ? rnd.Between(window_first + 14, window_last - 15)
                       : rnd.Between(ToDayNumber(2023, 6, 1), ToDayNumber(2023, 12, 15));
  }
  std::int32_t hire = rnd.Between(ToDayNumber(1996, 1, 1), ToDayNumber(2023, 3, 31));

  auto& emp = w.EMP.rec;
  w.EMP.Clear();
  emp.EMPLEADO = std::to_string(100001 + index);
  std::string s1 = rnd.Pick(kSurnames), s2 = rnd.Pick(kSurnames);
  if (index == 0) s1 = "Muñoz";
  if (index == 1) s1 = "O'Neill";
  if (index == 2) s1 = "D'Alessandro";
  emp.APELLIDO = s1 + " " + s2;
  emp.NOMBRE = rnd.Pick(kGivenNames);
  emp.TIPO_NOM = kTipo;
  emp.CLASE_NOM = kClase;
  emp.Estado = retired ? "R" : "";
  emp.F_ANTIGUEDAD = hire;
  emp.F_CAMBIO = change;
  emp.ATRIB1 = fmt::format("CC{:02d}", rnd.Between(1, 12));
  emp.ATRIB2 = rnd.Pick(kDepartments);
  emp.ATRIB5 = rnd.Pick(kCities);
  w.Add(w.EMP);

  // Salary history: older salaries from the hire date on, each a raise on the one before, then
  // the new salary on the change date.
  double old_salary = 1300000 + 50000.0 * rnd.Between(0, 120);
  double new_salary = RoundTo(old_salary * (1 + rnd.Between(30, 120) / 1000.0), 1000);
  int older_rows = std::max(size.salary_rows - (no_change ? 0 : 1), 0);
  std::int32_t last_old_day = (no_change ? ToDayNumber(2024, 3, 1) : change) - 30;
  for (int k = 0; k < older_rows; ++k) {
    double salary = RoundTo(old_salary / std::pow(1.06, older_rows - 1 - k), 1000);
    std::int32_t day =
        older_rows == 1
            ? std::max(hire, last_old_day - 365)
            : hire + static_cast<std::int32_t>(static_cast<std::int64_t>(last_old_day - hire) * k /
                                               (older_rows - 1));
    w.HSL.rec = {emp.EMPLEADO, day, salary};
    w.Add(w.HSL);
  }
  if (!no_change && size.salary_rows > 0) {
    w.HSL.rec = {emp.EMPLEADO, change, new_salary};
    w.Add(w.HSL);
  }

  // Vacations: the first around the salary change (inside the window when the change is), the
  // others in earlier years and already settled.
  std::int32_t vac_start = 0, vac_end = 0;
  for (int v = 0; v < size.vacations; ++v) {
    std::int32_t start;
    int days = 15;
    if (v == 0) {
      start = in_window && change > 0 ? change - rnd.Between(3, 10)
                                      : rnd.Between(window_first + 10, window_last - 30);
      vac_start = start;
      vac_end = start + days;
    } else {
      int year = kWindowYear - v;
      start = rnd.Between(ToDayNumber(year, 1, 10), ToDayNumber(year, 11, 15));
    }
    std::int32_t back = start + days;  // return date: the first working day after it
    w.VAC.rec = {emp.EMPLEADO, std::to_string(FromDayNumber(start).year), v == 0 ? "1" : "2", start,
                 back};
    w.Add(w.VAC);
    // The history keeps the dates actually taken; now and then one day later than planned.
    int late = rnd.Between(0, 9) == 0 ? 1 : 0;
    w.HVA.rec = {emp.EMPLEADO, std::to_string(FromDayNumber(start).year), start + late,
                 back + late};
    w.Add(w.HVA);
  }

  // An earlier employment for some.
  if (rnd.Between(1, 100) <= 6) {
    std::int32_t from = hire - rnd.Between(2500, 5000);
    std::int32_t to = from + rnd.Between(300, 2000);
    w.EMR.rec = {emp.EMPLEADO, from, std::min(to, hire - 30)};
    w.Add(w.EMR);
  }

  // Paid payroll lines: salary and overtime every month and a bonus every third month. A raise
  // granted inside the window was not yet paid: those months were paid at the old salary.
  for (int m = 0; m < size.paid_lines; ++m) {
    int month0 = kWindowFirstMonth - 1 + m;
    int year = kWindowYear + month0 / 12;
    int month = month0 % 12 + 1;
    std::int32_t first = ToDayNumber(year, month, 1);
    std::int32_t paid_on = MonthEnd(year, month);
    if (paid_on < hire) continue;
    double salary = (change > 0 && !in_window && change <= first) ? new_salary : old_salary;
    double hourly = salary / kHoursPerPeriod;
    auto& acu = w.ACU.rec;
    w.ACU.Clear();
    acu = {emp.EMPLEADO, kTipo, kClase, kSalary, paid_on, salary, kHoursPerPeriod};
    w.Add(w.ACU);
    double overtime_hours = rnd.Between(2, 16);
    acu = {emp.EMPLEADO,  kTipo,   kClase,
           kOvertime,     paid_on, RoundTo(overtime_hours * hourly * 1.25, 1),
           overtime_hours};
    w.Add(w.ACU);
    if (m % 3 == 2) {
      acu = {emp.EMPLEADO, kTipo, kClase, kBonus, paid_on, RoundTo(salary * 0.05, 1), 0};
      w.Add(w.ACU);
    }
  }
  // The vacation pay, in the month the vacation starts, at the salary paid then.
  if (size.vacations > 0) {
    CivilDate start = FromDayNumber(vac_start);
    double salary = (change > 0 && !in_window && change <= vac_start) ? new_salary : old_salary;
    double days = vac_end - vac_start;
    w.ACU.rec = {emp.EMPLEADO,
                 kTipo,
                 kClase,
                 kVacationPay,
                 MonthEnd(start.year, start.month),
                 RoundTo(days * salary / kDaysPerMonth, 1),
                 days * kHoursPerDay};
    w.Add(w.ACU);
  }
}

}  // namespace

const std::vector<std::string>& DemoTypeCodes() {
  static const std::vector<std::string> kCodes = [] {
    std::vector<std::string> codes;
    for (const auto& s : TypeSetups()) codes.push_back(s.code);
    return codes;
  }();
  return kCodes;
}

Status BuildDemoDatabase(Database& db, const DemoSize& size, DemoPeriod* period_out) {
  if (Status e = db.Begin(); !e.ok()) return e;
  Writer w(db);
  WriteSetup(w, std::clamp(size.concepts, 0, 899 + 9000));
  DemoRandom rnd(size.seed);
  for (int i = 0; i < size.employees && w.error().ok(); ++i) {
    WriteEmployee(w, rnd, i, size);
    if ((i + 1) % kEmployeesPerWrite == 0) w.Flush();
  }
  w.Flush();
  if (!w.error().ok()) {
    Status e = w.error();
    (void)db.Rollback();
    return e;
  }
  if (Status e = db.Commit(); !e.ok()) {
    (void)db.Rollback();
    return e;
  }
  if (period_out != nullptr) {
    *period_out = {kTipo, kClase, std::to_string(kWindowYear), Two(kRunMonth), "01"};
  }
  return {};
}

}  // namespace tavir
