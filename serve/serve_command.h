// `tavir serve`: the clerk's web page on a web server. Listens on the loopback address unless
// told otherwise, prints the address to open with a one-time sign-in key (and a new one when
// asked: Enter at its terminal, or SIGUSR1), serves until it is stopped (Ctrl-C or SIGTERM) and
// removes its private folder on the way out (and, at its start, the folders of its own that an
// earlier server left behind when it was killed).
//
// A listen address other than the loopback address needs --allow-remote, HTTPS (--tls-cert and
// --tls-key) or a reverse proxy that holds HTTPS for it (--proxy ADDRESS: then only that address
// may connect, and its X-Forwarded-For names the client), and, for a wildcard address, the
// names the browsers use (--host NAME, one or more).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavir {

struct ServeRequest {
  std::string db;
  std::string listen = "127.0.0.1:0";  // HOST:PORT; port 0 takes a free port
  bool allow_remote = false;           // needed to listen on an address other than loopback
  std::string usuario;                 // the user shown in the report header
  std::string tls_cert, tls_key;       // PEM files: HTTPS
  std::vector<std::string> hosts;      // more names the Host header may give (NAME or NAME:PORT)
  std::string proxy;                   // the numeric address of a reverse proxy in front
  std::string ingreso = "tavir";       // how people sign in: tavir (own passwords) or pam
  bool approval = false;               // approval required by the configuration
  std::string pam_dir;                 // a folder of PAM service files instead of /etc/pam.d
  int idle_seconds = 0;                // a session's idle expiry (0: the default, 30 minutes)
  std::string style;                   // the number style's name (outside/base/number_style.h)
  int threads = 0;                     // threads that work a run's employees (0: every processor)
};

// Exit status: 0 after a stop by signal, 1 when the server could not start.
int ServeCommand(const ServeRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tavir
