#include "state/test_pause.h"

#include <csignal>
#include <cstdlib>

namespace tavir {

void TestPauseAfterEmployee() {
  static const long pause_after = [] {
    const char* value = std::getenv("TAVIR_TEST_PAUSE_AFTER");
    return value != nullptr ? std::atol(value) : 0L;
  }();
  static long done = 0;
  if (pause_after > 0 && ++done == pause_after) std::raise(SIGSTOP);
}

}  // namespace tavir
