#include "state/test_pause.h"

#include <csignal>
#include <cstdlib>

namespace tavir {

TestPause::TestPause() {
  const char* value = std::getenv("TAVIR_TEST_PAUSE_AFTER");
  pause_after_ = value != nullptr ? std::atol(value) : 0L;
}

void TestPause::AfterEmployee() {
  if (pause_after_ > 0 && ++done_ == pause_after_) std::raise(SIGSTOP);
}

}  // namespace tavir
