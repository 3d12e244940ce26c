#include "outside/payroll/payroll_rules.h"

#include <algorithm>
#include <vector>

#include "outside/base/dates.h"
#include "outside/base/stop.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

// Day numbers passed as SQL date parameters stay inside the range a date column can hold.
Value DateParam(std::int32_t day) {
  const std::int32_t lo = 1;
  const std::int32_t hi = ToDayNumber(9999, 12, 31);
  return Value(ToStoredDate(std::clamp(day, lo, hi)));
}

std::int32_t CommercialSerial(std::int32_t day) {
  CivilDate c = FromDayNumber(day);
  return 360 * c.year + 30 * (c.month - 1) + (std::min(c.day, 30) - 1);
}

}  // namespace

PayrollRules::PayrollRules(Database& db, Table<EmpRecord>& emp, Table<HslRecord>& hsl,
                           Table<TagRecord>& tag)
    : db_(db), emp_(emp), hsl_(hsl), tag_(tag) {
  LoadConceptParameters();
}

void PayrollRules::LoadConceptParameters() {
  std::unique_ptr<Cursor> rows;
  // A refused read would leave every concept without its parameters, a run of other figures.
  if (Status e = db_.Query("SELECT CONCEPTO, CLAVE, VALOR FROM VCP", {}, rows); !e.ok()) {
    StopOnRefusal(e, "VCP");
  }
  while (rows->Next()) {
    std::string concepto = RTrim(table_detail::ValueToText(rows->Get(0)));
    concept_parameters_[std::move(concepto)].emplace(table_detail::ValueToText(rows->Get(1)),
                                                     table_detail::ValueToText(rows->Get(2)));
  }
  if (Status e = rows->error(); !e.ok()) StopOnRefusal(e, "VCP");
}

std::string PayrollRules::LEERVSV(std::string_view key, int, std::string_view, std::string_view,
                                  std::string_view default_value) {
  if (!forced_.empty()) {
    if (auto it = forced_.find(RTrimmed(key)); it != forced_.end()) return it->second;
  }
  std::unique_ptr<Cursor> rows;
  // CLAVE compares exactly: the case of a key counts, trailing blanks do not.
  Value param{RTrim(key)};
  if (Status e = db_.Query("SELECT VALOR FROM VSV WHERE CLAVE = ?",
                           std::span<const Value>(&param, 1), rows);
      !e.ok()) {
    StopOnRefusal(e, "VSV");
  }
  while (rows->Next()) {
    std::string value = table_detail::ValueToText(rows->Get(0));
    if (IsBlank(value)) return std::string(default_value);
    return value;
  }
  return std::string(default_value);
}

const std::string& PayrollRules::VARCPTGEN(std::string_view concepto, std::string_view,
                                           std::string_view, std::string_view key, int) {
  static const std::string kMissing;
  if (!forced_.empty()) {
    if (auto it = forced_.find(RTrimmed(key)); it != forced_.end()) return it->second;
  }
  // The run asks for several parameters of one concept after another: the concept's own
  // parameters are found once and kept until another concept is asked for.
  const std::string_view c = RTrimmed(concepto);
  if (!last_concept_valid_ || c != last_concept_) {
    last_concept_.assign(c);
    last_concept_valid_ = true;
    auto found = concept_parameters_.find(last_concept_);
    last_parameters_ = found == concept_parameters_.end() ? nullptr : &found->second;
  }
  if (last_parameters_ == nullptr) return kMissing;
  auto it = last_parameters_->find(RTrimmed(key));
  return it == last_parameters_->end() ? kMissing : it->second;
}

void PayrollRules::ForceParameter(std::string key, std::string value) {
  forced_[std::move(key)] = std::move(value);
}

std::string PayrollRules::FNSQLFMT(std::string_view text) {
  std::string trimmed = RTrim(text);
  std::string out = "'";
  for (char c : trimmed) {
    if (c == '\0') continue;  // a NUL cannot be part of a literal
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

double PayrollRules::O_SALPRO(std::string_view group, std::string_view employee,
                              std::string_view tipo, std::string_view clase, std::int32_t first,
                              std::int32_t last, int hours) {
  if (last < first) return 0.0;
  std::vector<Value> params = {Value(RTrim(employee)), Value(RTrim(tipo)), Value(RTrim(clase)),
                               DateParam(first),       DateParam(last),    Value(RTrim(group))};
  std::string key;
  for (const Value& v : params) {
    key += std::get<std::string>(v);
    key.push_back('\0');
  }
  if (key != paid_key_) {
    static constexpr const char* kSql =
        "SELECT SUM(ACU.HORAS), SUM(ACU.VALOR) FROM ACU WHERE ACU.EMPLEADO = ? AND"
        " ACU.TIPO_NOM = ? AND ACU.CLASE_NOM = ? AND ACU.FECHA >= ? AND ACU.FECHA <= ? AND"
        " ACU.CONCEPTO IN (SELECT CAD.CONCEPTO FROM CAD WHERE CAD.AGRUPACION = ?)";
    std::unique_ptr<Cursor> rows;
    paid_key_.clear();
    // A refused sum is not a sum of 0: paying on it would pay what was paid already.
    if (Status e = db_.Query(kSql, params, rows); !e.ok()) StopOnRefusal(e, "ACU");
    if (!rows->Next()) {
      if (Status e = rows->error(); !e.ok()) StopOnRefusal(e, "ACU");
      return 0.0;
    }
    paid_hours_ = table_detail::ValueToReal(rows->Get(0));
    paid_amount_ = table_detail::ValueToReal(rows->Get(1));
    paid_key_ = std::move(key);
  }
  return hours == 1 ? paid_hours_ : paid_amount_;
}

std::int32_t PayrollRules::O_FCHCOMERCIAL(std::int32_t day, std::int32_t n, std::string_view sign) {
  std::int64_t serial = CommercialSerial(day);
  serial += (RTrim(sign) == "+") ? n : -static_cast<std::int64_t>(n);
  std::int64_t year = serial >= 0 ? serial / 360 : (serial - 359) / 360;
  std::int64_t rest = serial - year * 360;
  int month = static_cast<int>(rest / 30) + 1;
  int dom = static_cast<int>(rest % 30) + 1;
  dom = std::min(dom, DaysInMonth(static_cast<int>(year), month));
  return ToDayNumber(static_cast<int>(year), month, dom);
}

double PayrollRules::O_TBTAG(std::string_view table, std::string_view control, std::int32_t last,
                             std::int32_t seniority, std::int32_t, std::int32_t, std::int32_t,
                             std::string_view, int, double days_per_year, int) {
  if (!(days_per_year > 0)) return 0.0;
  double years = (static_cast<double>(last) - seniority) / days_per_year;
  if (!(years > 0)) return 0.0;
  // A NULL bound reads as 0 like every stored real: a NULL HASTA is no upper bound.
  std::string sql =
      "SELECT * FROM TAG WHERE TAG.TABLA = ? AND COALESCE(TAG.DESDE, 0) <= ?"
      " AND (COALESCE(TAG.HASTA, 0) = 0 OR ? < TAG.HASTA)";
  std::vector<Value> params = {Value(RTrim(table)), Value(years), Value(years)};
  if (!IsBlank(control)) {
    sql += " AND TAG.TIPO_CTL = ?";
    params.emplace_back(RTrim(control));
  }
  sql += " ORDER BY COALESCE(TAG.DESDE, 0), " + db_.AddedOrderColumn();
  // The matching row goes into the TAG buffer.
  if (Status e = tag_.Send(sql, params); !e.ok()) StopOnRefusal(e);
  if (!tag_.Next()) return 0.0;
  return years;
}

int PayrollRules::O_CNSHSL() {
  // NULLS LAST: PostgreSQL would otherwise put a row without a date first.
  std::string sql =
      "SELECT * FROM HSL WHERE HSL.Empleado = ? ORDER BY HSL.F_AUMENTO DESC NULLS LAST, " +
      db_.AddedOrderColumn() + " DESC";
  Value param{RTrim(emp_.rec.EMPLEADO)};
  if (Status e = hsl_.Send(sql, std::span<const Value>(&param, 1)); !e.ok()) StopOnRefusal(e);
  if (!hsl_.Next()) return 1;
  return 0;
}

}  // namespace tavir
