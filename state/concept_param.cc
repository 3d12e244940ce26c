/*
 * Looks up one parameter for the concept now in rs.RTR.
 */
#include "state/concept_param.h"

namespace tavir {

const std::string& ConceptParam(RunState& rs, App& app, std::string_view key) {
  return app.rules.VARCPTGEN(rs.RTR.CONCEPTO, "No", "No", key, 0);
}

}  // namespace tavir
