// The fatal stop: a condition that ends the run at once (above all a statement the database
// refused) is thrown as RunStopped with the exact message to show. Code raises it only through
// the two functions below, so every refusal message has one form; only the run's entry catches it.
// A refusal also carries the table concerned and the kind of fault, so that the entry can add one
// line saying where the run was (table, employee, concept) and how it ended.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "outside/base/status.h"

namespace tavir {

class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(const std::string& message) : std::runtime_error(message) {}
  RunStopped(const std::string& message, bool refusal, std::string table, Fault fault)
      : std::runtime_error(message), refusal_(refusal), table_(std::move(table)), fault_(fault) {}

  // True when a statement the database refused stopped the run.
  bool refusal() const { return refusal_; }
  // The table of the refused statement; empty when not known.
  const std::string& table() const { return table_; }
  Fault fault() const { return fault_; }

 private:
  bool refusal_ = false;
  std::string table_;
  Fault fault_ = Fault::kOther;
};

// Ends the run with `message` as it stands; `fault` says what kind of fault led to it, when known.
[[noreturn]] void StopRun(const std::string& message, Fault fault = Fault::kOther);

// Ends the run on a statement the database refused, with RefusalMessage's message. The table
// named, or else the one the refusal carries, goes with the stop for its context line.
[[noreturn]] void StopOnRefusal(const Status& refusal, std::string_view table = {},
                                std::string_view statement = {});

// The one form of a refusal's message: the refusal's code, then the table when one is named,
// then the database's text, then the statement when one is given: "19 NVN UNIQUE constraint
// failed" or "1 EMP no such column: X SELECT ...".
std::string RefusalMessage(const Status& refusal, std::string_view table = {},
                           std::string_view statement = {});

}  // namespace tavir
