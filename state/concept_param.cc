#include "state/concept_param.h"

namespace tavir {

const std::string& ConceptParam(RunState& rs, App& app, std::string_view key) {
  return app.rules.VARCPTGEN(rs.RTR.CONCEPTO, "No", "No", key, 0);
}

bool ResolvedConceptParams::For(const PayrollRules& rules, std::string_view concepto) const {
  return rules_ == &rules && RTrimmed(concepto_) == RTrimmed(concepto);
}

const std::string& ResolvedConceptParams::Get(std::string_view key) const {
  const auto at = reinterpret_cast<std::uintptr_t>(key.data());
  Found& slot = found_[(at >> 3 ^ at >> 9) % found_.size()];
  // The text is compared too: a key of another text may come at an address used before.
  if (slot.address == key.data() && slot.key == key) return *slot.value;
  slot.value = &rules_->ConceptParameter(concepto_, key);
  slot.address = key.data();
  slot.key.assign(key);
  return *slot.value;
}

}  // namespace tavir
