#include <iostream>

#include "cli/tavir_cli.h"
#include "outside/base/files.h"
#include "outside/base/huge_pages.h"

#ifdef TAVIR_SANITIZED
// The sanitized build's leak checker keeps the list of suppressions it used to itself (unless
// LSAN_OPTIONS asks for it): standard error carries the command's own messages only.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
  tavir::RestartWithHugePageMalloc(argv);
  if (tavir::Status mask = tavir::ApplyFileModeMask(); !mask.ok()) {
    std::cerr << "tavir: " << mask.text << '\n';
  }
  return tavir::TavirMain(argc, argv);
}
