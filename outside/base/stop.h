// The fatal stop: a condition that ends the run at once (above all a statement the database
// refused) is thrown as RunStopped with the exact message to show. Code raises it only through
// the two functions below, so every refusal message has one form; only the run's entry catches it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "outside/base/status.h"

namespace tavir {

class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(const std::string& message) : std::runtime_error(message) {}
};

// Ends the run with `message` as it stands.
[[noreturn]] void StopRun(const std::string& message);

// Ends the run on a statement the database refused. The message is the refusal's code, then the
// table when one is named, then the database's text, then the statement when one is given:
// "19 NVN UNIQUE constraint failed" or "1 EMP no such column: X SELECT ...".
[[noreturn]] void StopOnRefusal(const Status& refusal, std::string_view table = {},
                                std::string_view statement = {});

}  // namespace tavir
