// The payroll-rules library: parameter readers and payroll functions that the run calls.
//   LEERVSV     run parameter (VSV), or the default when missing or blank
//   VARCPTGEN   per-concept parameter (VCP), blank when missing; served from a snapshot
//               taken once (LoadConceptParameters), so a run reads consistent values
//   FNSQLFMT    a text as a safe SQL literal
//   O_SALPRO    paid amounts (or hours) of a concept grouping over a date range (ACU)
//   O_FCHCOMERCIAL  a date moved by commercial (30-day month) days
//   O_TBTAG     seniority-table lookup into the TAG buffer
//   O_CNSHSL    current salary row of the employee into the HSL buffer
// A statement the database refuses is returned as a failure naming the table, never as "nothing
// found": read so, it would give a default parameter, a paid sum of 0 or no salary row, and so a
// wrong amount paid without a word. The run stops on it (state/run_reads.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "outside/base/status_or.h"
#include "outside/db/database.h"
#include "outside/db/employee_reads.h"
#include "outside/db/table.h"

namespace tavir {

class PayrollRules {
 public:
  // emp, hsl and tag are the record buffers that O_CNSHSL and O_TBTAG read and fill; the
  // employees' rows come through `reads`.
  PayrollRules(EmployeeReads& reads, Table<EmpRecord>& emp, Table<HslRecord>& hsl,
               Table<TagRecord>& tag);
  // The same reading statement by statement.
  PayrollRules(Database& db, Table<EmpRecord>& emp, Table<HslRecord>& hsl, Table<TagRecord>& tag);
  // It keeps a pointer into its own snapshot, so it is not copied.
  PayrollRules(const PayrollRules&) = delete;
  PayrollRules& operator=(const PayrollRules&) = delete;

  // Takes the snapshot of VCP that VARCPTGEN answers from; a refusal naming VCP.
  Status LoadConceptParameters();

  StatusOr<std::string> LEERVSV(std::string_view key, int byte, std::string_view description,
                                std::string_view type, std::string_view default_value);
  // The value stays valid as long as the rules (the snapshot does not change).
  const std::string& VARCPTGEN(std::string_view concepto, std::string_view no1,
                               std::string_view no2, std::string_view key, int byte);
  // What VARCPTGEN answers for `concepto` and `key`, without its memory of the last concept: it
  // changes nothing, so other threads may ask it while the snapshot stays as it is.
  const std::string& ConceptParameter(std::string_view concepto, std::string_view key) const;
  static std::string FNSQLFMT(std::string_view text);
  StatusOr<double> O_SALPRO(std::string_view group, std::string_view employee,
                            std::string_view tipo, std::string_view clase, std::int32_t first,
                            std::int32_t last, int hours);
  static std::int32_t O_FCHCOMERCIAL(std::int32_t day, std::int32_t n, std::string_view sign);
  // The years of seniority when a row of the table applies (the row then in the TAG buffer),
  // else 0.
  StatusOr<double> O_TBTAG(std::string_view table, std::string_view control, std::int32_t last,
                           std::int32_t seniority, std::int32_t anniversary, std::int32_t first,
                           std::int32_t end, std::string_view limit, int pagvac,
                           double days_per_year, int trace);
  // 0 with the latest salary row in the HSL buffer; 1 when the employee has none.
  StatusOr<int> O_CNSHSL();

  // From now on LEERVSV, and VARCPTGEN for every concept, answer `value` for `key` (an
  // explanation switches the trace on this way without touching VSV or VCP).
  void ForceParameter(std::string key, std::string value);
  // Takes the snapshot of VCP and the forced parameters of `other`, for rules that read no
  // database of their own (a worker thread's).
  void CopyParametersOf(const PayrollRules& other);

 private:
  // The concepts of a grouping, from the groupings read once per run; the refusal when they
  // cannot be read.
  Status GroupConcepts(std::string_view group, const std::unordered_set<std::string>*& concepts);
  // The number of the first applying row of the seniority table among `rows`, -1 when none.
  static StatusOr<long> SeniorityRow(Cursor& rows, std::string_view table, std::string_view control,
                                     double years);
  // The paid hours and amount of a grouping's concepts; the refusal when the sum cannot be made.
  Status PaidSums(std::string_view group, std::string_view employee, std::string_view tipo,
                  std::string_view clase, std::int32_t first, std::int32_t last);

  std::unique_ptr<EmployeeReads> own_reads_;  // when created without a reader
  EmployeeReads& reads_;
  Database& db_;
  Table<EmpRecord>& emp_;
  Table<HslRecord>& hsl_;
  Table<TagRecord>& tag_;
  // VCP rows: per right-trimmed concept, its values by exact key.
  // Found by a text view without making a string of it.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  using Parameters = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;
  std::unordered_map<std::string, Parameters> concept_parameters_;
  // The concept VARCPTGEN was last asked for, and its parameters (null when it has none).
  std::string last_concept_;
  bool last_concept_valid_ = false;
  const Parameters* last_parameters_ = nullptr;
  // The last paid sums: the hours and the amount of one grouping, employee and range come from
  // one statement, since callers ask for both in a row. The run never writes ACU.
  std::string paid_key_;
  Parameters forced_;
  std::unordered_map<std::string, std::unordered_set<std::string>> group_concepts_;
  double paid_hours_ = 0, paid_amount_ = 0;
  // By blocks: one employee's paid rows, in the order the block's read gives them, kept while
  // the sums asked for are that employee's (each step asks several).
  struct PaidRow {
    std::string tipo, clase, concepto;  // without trailing blanks
    bool dated = false;                 // the date is a text
    std::string date;
    Value hours, amount;
  };
  // The employee's paid rows, read when another employee's were kept; the refusal otherwise.
  Status PaidRowsOf(std::string_view employee);
  std::string paid_rows_employee_;
  bool paid_rows_valid_ = false;
  std::vector<PaidRow> paid_rows_;  // the first paid_rows_used_ are the employee's
  std::size_t paid_rows_used_ = 0;
};

}  // namespace tavir
