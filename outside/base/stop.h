// The fatal stop: a condition that ends the run at once (a statement the database refused) is
// thrown as RunStopped with the exact message to show. Only the run's entry catches it.
#pragma once

#include <stdexcept>
#include <string>

namespace tavir {

class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tavir
