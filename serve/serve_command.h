// `tavir serve`: the clerk's web page on a local web server. Listens on the loopback address
// unless told otherwise, prints the address to open with its access key, serves until it is
// stopped (Ctrl-C or SIGTERM) and removes its private folder on the way out.
#pragma once

#include <ostream>
#include <string>

namespace tavir {

struct ServeRequest {
  std::string db;
  std::string listen = "127.0.0.1:0";  // HOST:PORT; port 0 takes a free port
  bool allow_remote = false;           // needed to listen on an address other than loopback
  std::string usuario;                 // the user shown in the report header
};

// Exit status: 0 after a stop by signal, 1 when the server could not start.
int ServeCommand(const ServeRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tavir
