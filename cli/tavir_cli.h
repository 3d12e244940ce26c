// The command line of tavir: `init-db`, `run` and `demo`, with their options and exit statuses
// (0 completed, 2 cancelled, 3 stopped by a refused statement, 1 the command could not start).
#pragma once

namespace tavir {

int TavirMain(int argc, char** argv);

}  // namespace tavir
