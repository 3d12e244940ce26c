// The current concept's parameters as the run reads them: every step of a concept reads its
// "Frt:..." keys through here, from the payroll-rules library's snapshot of VCP for the concept in
// the report row (RTR).
#pragma once

#include <string>
#include <string_view>

#include "state/concept_params.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// The parameter `key` of the concept RTR:CONCEPTO, as VARCPTGEN returns it (blank when unset).
const std::string& ConceptParam(RunState& rs, App& app, std::string_view key);

// The parameters of one concept, answered by VARCPTGEN; the concept's code is kept.
class RunConceptParams : public ConceptParams {
 public:
  RunConceptParams(PayrollRules& rules, std::string_view concepto)
      : rules_(rules), concepto_(concepto) {}
  const std::string& Get(std::string_view key) const override {
    return rules_.VARCPTGEN(concepto_, "No", "No", key, 0);
  }

 private:
  PayrollRules& rules_;
  std::string concepto_;
};

}  // namespace tavir
