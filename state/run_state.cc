/*
 * Finds each row's place by binary search, so the list must already be in ascending order.
 */
#include "state/run_state.h"

#include <algorithm>

namespace tavir {

void RunState::AddConcept(const RtrRecord& row) {
  auto at = std::upper_bound(
      RTR_LIST.begin(), RTR_LIST.end(), row,
      [](const RtrRecord& a, const RtrRecord& b) { return a.CONCEPTO < b.CONCEPTO; });
  RTR_LIST.insert(at, row);
}

}  // namespace tavir
