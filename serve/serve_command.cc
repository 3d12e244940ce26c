#include "serve/serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <thread>

#include "outside/base/files.h"
#include "outside/db/schema_check.h"
#include "outside/web/random_token.h"
#include "serve/journal_app.h"
#include "serve/web_app.h"

namespace tavir {
namespace {

// Threads of the web server: every watching tab holds one for its event stream.
constexpr int kServerThreads = 96;

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// "HOST:PORT" into its parts; false when it is not of that form.
bool SplitListen(const std::string& listen, std::string& host, int& port) {
  const std::size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == listen.size()) return false;
  host = listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string digits = listen.substr(colon + 1);
  if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
  port = std::stoi(digits);
  return port <= 65535;
}

// A line of the server's log: the method, the path (run and page numbers only, never payroll
// data; anything else is masked) and the status.
std::string LogLine(const web::HttpRequest& req, const web::HttpResponse& res) {
  std::string path = req.path.substr(0, 80);
  for (char& c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
                       c == '_' || c == '-';
    if (!plain) c = '?';
  }
  return "tavir serve: " + req.method.substr(0, 8) + " " + path + " " + std::to_string(res.status);
}

}  // namespace

int ServeCommand(const ServeRequest& request, std::ostream& out, std::ostream& err) {
  std::string host;
  int port = 0;
  if (!SplitListen(request.listen, host, port)) {
    err << "--escuchar debe tener la forma DIRECCIÓN:PUERTO (por ejemplo 127.0.0.1:8080): "
        << request.listen << '\n';
    return 1;
  }
  if (!IsLoopback(host) && !request.allow_remote) {
    err << "tavir serve escucha solo en la dirección local (127.0.0.1); para escuchar en " << host
        << " agregue --remoto (también --allow-remote)\n";
    return 1;
  }
  Status opened;
  auto db = OpenDatabase(request.db, false, opened);
  if (!db) {
    err << opened.text << '\n';
    return 1;
  }
  std::string error;
  if (Status missing = CheckSchema(*db); !missing.ok()) {
    err << missing.text << '\n';
    return 1;
  }
  const std::string shown_db = db->DisplayName();
  const std::string key = web::RandomHex(16);
  const std::string folder = MakePrivateTempDir("tavir-serve");
  if (key.empty() || folder.empty()) {
    err << "No se pudo preparar el servidor (clave o carpeta temporal)\n";
    if (!folder.empty()) RemoveTree(folder);
    return 1;
  }

  // Ctrl-C and SIGTERM stop the server from a thread of their own; every other thread, started
  // below, inherits the blocked signals.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  int status = 0;
  {
    Catalog catalog(std::move(db));
    RunBoard board(request.db, folder);
    web::HttpServer server(kServerThreads);
    const int bound = server.Bind(host, port, error);
    if (bound < 0) {
      err << error << '\n';
      RemoveTree(folder);
      return 1;
    }
    const std::string shown_host = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::vector<std::string> hosts = {shown_host + ":" + std::to_string(bound)};
    if (IsLoopback(host)) {
      hosts.push_back("127.0.0.1:" + std::to_string(bound));
      hosts.push_back("localhost:" + std::to_string(bound));
    }
    AccessRules access(key, hosts);
    WebApp app(catalog, board, access, request.usuario);
    JournalView journal(request.db);
    JournalApp journal_app(journal, board, request.usuario);
    server.SetGuard([&access](const web::HttpRequest& req, web::HttpResponse& res) {
      return access.Admit(req, res);
    });
    server.SetLogger([&err](const web::HttpRequest& req, const web::HttpResponse& res) {
      err << LogLine(req, res) + "\n" << std::flush;
    });
    server.SetDefaultHeaders({
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"Content-Security-Policy", "default-src 'self'; img-src 'self'; frame-ancestors 'none'"},
    });
    app.Route(server);
    journal_app.Route(server);

    out << "TAVIR en el navegador: http://" << hosts.front() << "/?clave=" << key << '\n'
        << "Clave de acceso: " << key << '\n'
        << "Base de datos: " << shown_db << '\n'
        << "Detener: Ctrl-C" << std::endl;

    std::thread stopper([&server, stops] {
      int got = 0;
      sigwait(&stops, &got);
      server.Stop();
    });
    server.Serve();
    // The server stopped on its own (not by a signal): let the stopper thread end too.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    err << "tavir serve: detenido\n";
  }
  RemoveTree(folder);
  return status;
}

}  // namespace tavir
