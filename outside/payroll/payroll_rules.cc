#include "outside/payroll/payroll_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "outside/base/dates.h"
#include "outside/base/text.h"
#include "outside/db/sql_statement.h"

namespace tavir {
namespace {

// Day numbers passed as SQL date parameters stay inside the range a date column can hold.
Value DateParam(std::int32_t day) {
  const std::int32_t lo = 1;
  const std::int32_t hi = ToDayNumber(9999, 12, 31);
  return Value(ToStoredDate(std::clamp(day, lo, hi)));
}

// The refusal with the table it concerns.
Status Named(Status e, std::string_view table) {
  if (!e.ok()) e.table = std::string(table);
  return e;
}

std::int32_t CommercialSerial(std::int32_t day) {
  CivilDate c = FromDayNumber(day);
  return 360 * c.year + 30 * (c.month - 1) + (std::min(c.day, 30) - 1);
}

}  // namespace

PayrollRules::PayrollRules(EmployeeReads& reads, Table<EmpRecord>& emp, Table<HslRecord>& hsl,
                           Table<TagRecord>& tag)
    : reads_(reads), db_(reads.db()), emp_(emp), hsl_(hsl), tag_(tag) {}

PayrollRules::PayrollRules(Database& db, Table<EmpRecord>& emp, Table<HslRecord>& hsl,
                           Table<TagRecord>& tag)
    : own_reads_(std::make_unique<EmployeeReads>(db, 1)),
      reads_(*own_reads_),
      db_(db),
      emp_(emp),
      hsl_(hsl),
      tag_(tag) {}

Status PayrollRules::LoadConceptParameters() {
  concept_parameters_.clear();
  last_concept_valid_ = false;
  std::unique_ptr<Cursor> rows;
  // A refused read would leave every concept without its parameters, a run of other figures.
  if (Status e = db_.Query("SELECT CONCEPTO, CLAVE, VALOR FROM VCP", {}, rows); !e.ok()) {
    return Named(std::move(e), "VCP");
  }
  while (rows->Next()) {
    std::string concepto = RTrim(table_detail::ValueToText(rows->Get(0)));
    concept_parameters_[std::move(concepto)].emplace(table_detail::ValueToText(rows->Get(1)),
                                                     table_detail::ValueToText(rows->Get(2)));
  }
  return Named(rows->error(), "VCP");
}

StatusOr<std::string> PayrollRules::LEERVSV(std::string_view key, int, std::string_view,
                                            std::string_view, std::string_view default_value) {
  if (!forced_.empty()) {
    if (auto it = forced_.find(RTrimmed(key)); it != forced_.end()) return it->second;
  }
  std::unique_ptr<Cursor> rows;
  // CLAVE compares exactly: the case of a key counts, trailing blanks do not.
  Value param{RTrim(key)};
  if (Status e = db_.QuerySmall("SELECT VALOR FROM VSV WHERE CLAVE = ?",
                                std::span<const Value>(&param, 1), rows);
      !e.ok()) {
    return Named(std::move(e), "VSV");
  }
  while (rows->Next()) {
    std::string value = table_detail::ValueToText(rows->Get(0));
    if (IsBlank(value)) return std::string(default_value);
    return value;
  }
  if (Status e = rows->error(); !e.ok()) return Named(std::move(e), "VSV");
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

const std::string& PayrollRules::ConceptParameter(std::string_view concepto,
                                                 std::string_view key) const {
  static const std::string kMissing;
  if (!forced_.empty()) {
    if (auto it = forced_.find(RTrimmed(key)); it != forced_.end()) return it->second;
  }
  auto found = concept_parameters_.find(std::string(RTrimmed(concepto)));
  if (found == concept_parameters_.end()) return kMissing;
  auto it = found->second.find(RTrimmed(key));
  return it == found->second.end() ? kMissing : it->second;
}

void PayrollRules::CopyParametersOf(const PayrollRules& other) {
  concept_parameters_ = other.concept_parameters_;
  forced_ = other.forced_;
  last_concept_valid_ = false;
}

void PayrollRules::ForceParameter(std::string key, std::string value) {
  forced_[std::move(key)] = std::move(value);
}

std::string PayrollRules::FNSQLFMT(std::string_view text) { return SqlLiteral(text); }

StatusOr<double> PayrollRules::O_SALPRO(std::string_view group, std::string_view employee,
                                        std::string_view tipo, std::string_view clase,
                                        std::int32_t first, std::int32_t last, int hours) {
  if (last < first) return 0.0;
  std::string key;
  for (std::string_view part : {RTrimmed(employee), RTrimmed(tipo), RTrimmed(clase)}) {
    key.append(part);
    key.push_back('\0');
  }
  key += std::to_string(first) + '\0' + std::to_string(last) + '\0';
  key.append(RTrimmed(group));
  if (key != paid_key_) {
    paid_key_.clear();
    // A refused sum is not a sum of 0: paying on it would pay what was paid already.
    if (Status e = PaidSums(group, employee, tipo, clase, first, last); !e.ok()) {
      return Named(std::move(e), "ACU");
    }
    paid_key_ = std::move(key);
  }
  return hours == 1 ? paid_hours_ : paid_amount_;
}

namespace {

// The paid rows' hours and amounts added up as the database's SUM adds them, row after row in the
// order of the paid-sums index (concept, date, amount, hours, then the order of adding). SQLite
// starts from 0; PostgreSQL starts from the first value and refuses a sum that overflows, which
// reads as nothing paid.
class PaidSum {
 public:
  explicit PaidSum(bool postgres) : postgres_(postgres) {}
  void Add(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return;
    const double x = ValueOf(v);
    if (!any_) {
      any_ = true;
      sum_ = postgres_ ? x : 0.0 + x;
      return;
    }
    const double next = sum_ + x;
    if (postgres_ && std::isinf(next) && !std::isinf(sum_) && !std::isinf(x)) overflow_ = true;
    sum_ = next;
  }
  bool overflow() const { return overflow_; }
  // The sum as a stored real reads: no rows give 0, as does NaN; an infinity the largest real.
  double Total() const { return any_ ? table_detail::ValueToReal(Value(sum_)) : 0.0; }

 private:
  static double ValueOf(const Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return table_detail::ValueToReal(v);
  }
  bool postgres_;
  bool any_ = false;
  bool overflow_ = false;
  double sum_ = 0.0;
};

// A stored date as the date comparisons see it: the stored text, or nothing for other values.
const std::string* DateText(const Value& v) { return std::get_if<std::string>(&v); }

std::string_view TrimmedText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return RTrimmed(*s);
  return {};
}

}  // namespace

Status PayrollRules::GroupConcepts(std::string_view group,
                                   const std::unordered_set<std::string>*& concepts) {
  const std::string wanted(RTrimmed(group));
  auto found = group_concepts_.find(wanted);
  if (found == group_concepts_.end()) {
    // The concept groupings, read once per run.
    std::unique_ptr<Cursor> groups;
    if (Status e = reads_.ReadRunWide("SELECT CAD.AGRUPACION, CAD.CONCEPTO FROM CAD", groups,
                                      CadRecord::kTable);
        !e.ok()) {
      return e;
    }
    std::unordered_set<std::string> members;
    while (groups->Next()) {
      if (TrimmedText(groups->Get(0)) == wanted) members.emplace(TrimmedText(groups->Get(1)));
    }
    if (Status e = groups->error(); !e.ok()) return e;
    found = group_concepts_.emplace(wanted, std::move(members)).first;
  }
  concepts = &found->second;
  return {};
}

Status PayrollRules::PaidSums(std::string_view group, std::string_view employee,
                              std::string_view tipo, std::string_view clase, std::int32_t first,
                              std::int32_t last) {
  const std::string from = std::get<std::string>(DateParam(first));
  const std::string to = std::get<std::string>(DateParam(last));
  PaidSum hours_sum(reads_.is_postgres()), amount_sum(reads_.is_postgres());
  if (!reads_.by_blocks()) {
    const std::string sql =
        "SELECT ACU.HORAS, ACU.VALOR FROM ACU WHERE ACU.EMPLEADO = ? AND ACU.TIPO_NOM = ? AND"
        " ACU.CLASE_NOM = ? AND ACU.FECHA >= ? AND ACU.FECHA <= ? AND ACU.CONCEPTO IN (SELECT"
        " CAD.CONCEPTO FROM CAD WHERE CAD.AGRUPACION = ?) ORDER BY ACU.CONCEPTO, ACU.FECHA,"
        " ACU.VALOR NULLS FIRST, ACU.HORAS NULLS FIRST" +
        reads_.TieBreak("ACU");
    std::vector<Value> params = {
        Value(RTrim(employee)), Value(RTrim(tipo)), Value(RTrim(clase)), Value(from), Value(to),
        Value(RTrim(group))};
    std::unique_ptr<Cursor> rows;
    if (Status e = db_.QuerySmall(sql, params, rows); !e.ok()) return e;
    while (rows->Next()) {
      hours_sum.Add(rows->Get(0));
      amount_sum.Add(rows->Get(1));
    }
    if (Status e = rows->error(); !e.ok()) return e;
  } else {
    const std::unordered_set<std::string>* concepts = nullptr;
    if (Status e = GroupConcepts(group, concepts); !e.ok()) return e;
    if (Status e = PaidRowsOf(employee); !e.ok()) return e;
    const std::string_view want_tipo = RTrimmed(tipo), want_clase = RTrimmed(clase);
    for (std::size_t i = 0; i < paid_rows_used_; ++i) {
      const PaidRow& row = paid_rows_[i];
      if (row.tipo != want_tipo || row.clase != want_clase) continue;
      if (concepts->count(row.concepto) == 0) continue;
      if (!row.dated || row.date < from || row.date > to) continue;
      hours_sum.Add(row.hours);
      amount_sum.Add(row.amount);
    }
  }
  // PostgreSQL refuses a sum that overflows, with this code and text.
  if (hours_sum.overflow() || amount_sum.overflow()) {
    return Status(22003, "value out of range: overflow");
  }
  paid_hours_ = hours_sum.Total();
  paid_amount_ = amount_sum.Total();
  return {};
}

Status PayrollRules::PaidRowsOf(std::string_view employee) {
  const std::string_view code = RTrimmed(employee);
  if (paid_rows_valid_ && code == paid_rows_employee_) return {};
  paid_rows_valid_ = false;
  static const EmployeeQuery kPaid = {
      "ACU",
      "ACU.EMPLEADO",
      "ACU.TIPO_NOM, ACU.CLASE_NOM, ACU.CONCEPTO, ACU.FECHA, ACU.HORAS, ACU.VALOR",
      "",
      {},
      "ACU.TIPO_NOM, ACU.CLASE_NOM, ACU.CONCEPTO, ACU.FECHA, ACU.VALOR NULLS FIRST,"
      " ACU.HORAS NULLS FIRST"};
  std::unique_ptr<Cursor> rows;
  if (Status e = reads_.Read(kPaid, employee, rows); !e.ok()) return e;
  std::size_t n = 0;
  // Each value read is used before the next is asked for (Ref).
  while (rows->Next()) {
    if (n == paid_rows_.size()) paid_rows_.emplace_back();
    PaidRow& row = paid_rows_[n++];
    row.tipo.assign(TrimmedText(rows->Ref(0)));
    row.clase.assign(TrimmedText(rows->Ref(1)));
    row.concepto.assign(TrimmedText(rows->Ref(2)));
    const std::string* date = DateText(rows->Ref(3));
    row.dated = date != nullptr;
    if (date != nullptr) row.date.assign(*date);
    row.hours = rows->Ref(4);
    row.amount = rows->Ref(5);
  }
  if (Status e = rows->error(); !e.ok()) return e;
  paid_rows_used_ = n;
  paid_rows_employee_.assign(code);
  paid_rows_valid_ = true;
  return {};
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

namespace {

// A stored real as SQL compares it with a number: NULL, a number, or a text (which SQLite puts
// above every number).
struct StoredReal {
  enum Kind { kNull, kNumber, kText } kind = kNull;
  double number = 0;
};

StoredReal ReadStoredReal(const Value& v) {
  if (const auto* d = std::get_if<double>(&v)) return {StoredReal::kNumber, *d};
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    return {StoredReal::kNumber, static_cast<double>(*i)};
  }
  if (std::holds_alternative<std::string>(v)) return {StoredReal::kText, 0};
  return {};
}

int ColumnIndex(const Cursor& rows, std::string_view name) {
  for (int c = 0; c < rows.ColumnCount(); ++c) {
    if (Upper(rows.ColumnName(c)) == name) return c;
  }
  return -1;
}

}  // namespace

// The row of the seniority table that the lookup statement of O_TBTAG gives first: table and
// control equal, COALESCE(DESDE, 0) <= years, COALESCE(HASTA, 0) = 0 or years < HASTA, the lowest
// COALESCE(DESDE, 0) and among equal ones the first added. `rows` come in the order of adding.
// The row's number among them, or -1 when none matches.
StatusOr<long> PayrollRules::SeniorityRow(Cursor& rows, std::string_view table,
                                          std::string_view control, double years) {
  const int tabla = ColumnIndex(rows, "TABLA"), tipo = ColumnIndex(rows, "TIPO_CTL");
  const int desde = ColumnIndex(rows, "DESDE"), hasta = ColumnIndex(rows, "HASTA");
  if (tabla < 0 || tipo < 0 || desde < 0 || hasta < 0) return -1;
  long best = -1;
  double best_from = 0;
  // Each value read is used before the next is asked for (Ref).
  for (long at = 0; rows.Next(); ++at) {
    const auto* t_text = std::get_if<std::string>(&rows.Ref(tabla));
    if (t_text == nullptr || RTrimmed(*t_text) != table) continue;
    if (!IsBlank(control)) {
      const auto* k_text = std::get_if<std::string>(&rows.Ref(tipo));
      if (k_text == nullptr || RTrimmed(*k_text) != control) continue;
    }
    StoredReal from = ReadStoredReal(rows.Ref(desde));
    if (from.kind == StoredReal::kText) continue;  // a text is above every number
    const double low = from.kind == StoredReal::kNull ? 0.0 : from.number;
    if (!(low <= years)) continue;
    StoredReal to = ReadStoredReal(rows.Ref(hasta));
    // NaN: no upper bound on PostgreSQL, which orders NaN above every number.
    const bool open = to.kind == StoredReal::kNull ||
                      (to.kind == StoredReal::kNumber && (to.number == 0 || std::isnan(to.number)));
    if (!open && !(to.kind == StoredReal::kText || years < to.number)) continue;
    if (best < 0 || low < best_from) {
      best = at;
      best_from = low;
    }
  }
  if (Status e = rows.error(); !e.ok()) return e;
  return best;
}

StatusOr<double> PayrollRules::O_TBTAG(std::string_view table, std::string_view control,
                                       std::int32_t last, std::int32_t seniority, std::int32_t,
                                       std::int32_t, std::int32_t, std::string_view, int,
                                       double days_per_year, int) {
  if (!(days_per_year > 0)) return 0.0;
  double years = (static_cast<double>(last) - seniority) / days_per_year;
  if (!(years > 0)) return 0.0;
  const std::string tie = reads_.TieBreak("TAG");
  if (reads_.by_blocks() && !tie.empty()) {
    // The seniority table read once per run: the same row the statement below gives.
    const std::string sql = "SELECT * FROM TAG ORDER BY" + tie.substr(1);
    std::unique_ptr<Cursor> rows;
    if (Status e = reads_.ReadRunWide(sql, rows, TagRecord::kTable); !e.ok()) return e;
    const StatusOr<long> found = SeniorityRow(*rows, RTrimmed(table), RTrimmed(control), years);
    if (!found.ok()) return Named(found.status(), TagRecord::kTable);
    if (*found < 0) return 0.0;
    if (Status e = reads_.ReadRunWide(sql, rows, TagRecord::kTable); !e.ok()) return e;
    for (long skip = 0; skip < *found; ++skip) rows->Next();
    tag_.Take(std::move(rows));
    StatusOr<bool> row = tag_.Next();
    if (!row.ok()) return row.status();
    return *row ? years : 0.0;
  }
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
  std::unique_ptr<Cursor> rows;
  if (Status e = db_.QuerySmall(sql, params, rows); !e.ok()) {
    return Named(std::move(e), TagRecord::kTable);
  }
  tag_.Take(std::move(rows));
  StatusOr<bool> row = tag_.Next();
  if (!row.ok()) return row.status();
  return *row ? years : 0.0;
}

StatusOr<int> PayrollRules::O_CNSHSL() {
  // NULLS LAST: PostgreSQL would otherwise put a row without a date first.
  static const EmployeeQuery kLatest = {
      "HSL", "HSL.Empleado", "*", "", {}, "HSL.F_AUMENTO DESC NULLS LAST", true};
  std::unique_ptr<Cursor> rows;
  if (Status e = reads_.Read(kLatest, emp_.rec.EMPLEADO, rows); !e.ok()) return e;
  hsl_.Take(std::move(rows));
  StatusOr<bool> row = hsl_.Next();
  if (!row.ok()) return row.status();
  return *row ? 0 : 1;
}

}  // namespace tavir
