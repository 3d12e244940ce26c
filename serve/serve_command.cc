#include "serve/serve_command.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "access/accounts.h"
#include "outside/base/files.h"
#include "outside/base/number_style.h"
#include "outside/db/schema_check.h"
#include "serve/journal_app.h"
#include "serve/page_rights.h"
#include "serve/people_app.h"
#include "serve/server_folder.h"
#include "serve/web_app.h"

namespace tavir {
namespace {

// A certificate or key file larger than this is not a PEM file.
constexpr std::uintmax_t kPemLimit = 1024 * 1024;

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool IsWildcard(const std::string& host) { return host == "0.0.0.0" || host == "::"; }

// "HOST:PORT" into its parts; false when it is not of that form.
bool SplitListen(const std::string& listen, std::string& host, int& port) {
  // The last colon splits, so an IPv6 address in brackets keeps its own: [::1]:8080 gives the host
  // ::1 and the port 8080.
  const std::size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == listen.size()) return false;
  host = listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string digits = listen.substr(colon + 1);
  // Five digits at most keep stoi within range; 70000 gets through here and is refused by the
  // limit below.
  if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
  port = std::stoi(digits);
  return port <= 65535;
}

// A Host name as --host gives it: letters, digits, dots and dashes, an optional :PORT, or an
// IPv6 address in brackets.
bool IsHostName(const std::string& name) {
  return !name.empty() && name.size() <= 253 && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
}

// A line of the server's log: the client's address, the method, the path (run and page numbers
// only, never payroll data; anything else is masked) and the status.
std::string LogLine(const web::HttpRequest& req, const web::HttpResponse& res) {
  std::string path = req.path.substr(0, 80);
  for (char& c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
                       c == '_' || c == '-';
    if (!plain) c = '?';
  }
  std::string who = req.remote_addr.substr(0, 45);
  for (char& c : who) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':') c = '?';
  }
  return "tavir serve: " + who + " " + req.method.substr(0, 8) + " " + path + " " +
         std::to_string(res.status);
}

// Reads a PEM file; empty with a reason in `error` when it cannot.
std::string ReadPem(const std::string& path, const char* what, std::string& error) {
  std::optional<std::string> text = ReadWholeFile(path, kPemLimit);
  if (!text || text->find("-----BEGIN ") == std::string::npos) {
    error = std::string("No se pudo leer ") + what + " (PEM): " + path;
    return "";
  }
  return *text;
}

// What the request asks of the listen, checked: the options of the server, the Host values
// it answers to and the address to print. False with a reason in `error`; `warning` says what
// the installer must know.
struct ListenPlan {
  std::string host;
  int port = 0;
  bool tls = false;
  web::HttpServerOptions options;
  std::string warning;
};

bool PlanListen(const ServeRequest& request, ListenPlan& plan, std::string& error) {
  if (!SplitListen(request.listen, plan.host, plan.port)) {
    error = "--escuchar debe tener la forma DIRECCIÓN:PUERTO (por ejemplo 127.0.0.1:8080): " +
            request.listen;
    return false;
  }
  const bool remote = !IsLoopback(plan.host);
  if (remote && !request.allow_remote) {
    error = "tavir serve escucha solo en la dirección local (127.0.0.1); para escuchar en " +
            plan.host + " agregue --remoto (también --allow-remote)";
    return false;
  }
  if (request.tls_cert.empty() != request.tls_key.empty()) {
    error = "HTTPS necesita --tls-cert y --tls-key juntos";
    return false;
  }
  for (const std::string& name : request.hosts) {
    if (!IsHostName(name)) {
      error = "--host no es un nombre válido: " + name;
      return false;
    }
  }
  if (!request.proxy.empty() && !web::IsNumericAddress(request.proxy)) {
    error =
        "--proxy debe ser la dirección numérica del proxy (por ejemplo 10.0.0.5): " + request.proxy;
    return false;
  }
  plan.tls = !request.tls_cert.empty();
  if (plan.tls) {
    plan.options.tls_cert_pem = ReadPem(request.tls_cert, "el certificado", error);
    if (plan.options.tls_cert_pem.empty()) return false;
    plan.options.tls_key_pem = ReadPem(request.tls_key, "la clave privada", error);
    if (plan.options.tls_key_pem.empty()) return false;
  }
  if (remote && !plan.tls) {
    if (request.proxy.empty()) {
      error = "escuchar en " + plan.host +
              " sin HTTPS dejaría pasar las claves y los datos sin cifrar por la red: dé "
              "--tls-cert y --tls-key, o --proxy DIRECCION si un proxy inverso en esa dirección "
              "atiende HTTPS por tavir";
      return false;
    }
    plan.options.only_from = {request.proxy};
    plan.warning = "Aviso: tavir serve escucha en " + plan.host +
                   " sin HTTPS; solo acepta conexiones del proxy " + request.proxy +
                   ", que debe atender HTTPS por él";
  }
  if (!request.proxy.empty()) plan.options.trusted_proxies = {request.proxy};
  if (IsWildcard(plan.host) && request.hosts.empty()) {
    error = "escuchar en " + plan.host +
            " necesita los nombres con que los navegadores llaman a este servidor: dé --host "
            "NOMBRE (uno o más)";
    return false;
  }
  return true;
}

// The Host header values that name this server.
std::vector<std::string> HostValues(const ServeRequest& request, const ListenPlan& plan,
                                    int bound) {
  const std::string port = ":" + std::to_string(bound);
  std::vector<std::string> hosts;
  if (!IsWildcard(plan.host)) {
    const std::string shown =
        plan.host.find(':') != std::string::npos ? "[" + plan.host + "]" : plan.host;
    hosts.push_back(shown + port);
  }
  if (IsLoopback(plan.host)) {
    hosts.push_back("127.0.0.1" + port);
    hosts.push_back("localhost" + port);
  }
  for (const std::string& name : request.hosts) {
    hosts.push_back(name);
    if (name.find(':') == std::string::npos || name.back() == ']') hosts.push_back(name + port);
  }
  return hosts;
}

// The address to open, ending in its slash: through the proxy (by the first --host name) when
// there is one; on a wildcard address by the first --host name and the port.
std::string PageAddress(const ServeRequest& request, const ListenPlan& plan,
                        const std::vector<std::string>& hosts, int bound) {
  if (!request.proxy.empty() && !request.hosts.empty()) {
    return "https://" + request.hosts.front() + "/";
  }
  std::string where = hosts.front();
  if (IsWildcard(plan.host)) {
    where = request.hosts.front();
    if (where.find(':') == std::string::npos || where.back() == ']') {
      where += ":" + std::to_string(bound);
    }
  }
  return std::string(plan.tls ? "https" : "http") + "://" + where + "/";
}

// How people sign in once the database has accounts: the one-time key opens nothing then.
std::string AccountSignIn(SignInMode mode) {
  return std::string("La base de datos tiene cuentas: ingrese en esa dirección con su cuenta y ") +
         (mode == SignInMode::kPam ? "la contraseña del sistema" : "su contraseña") +
         " (la clave de ingreso ya no sirve)";
}

}  // namespace

int ServeCommand(const ServeRequest& request, std::ostream& out, std::ostream& err) {
  ListenPlan plan;
  std::string error;
  if (!PlanListen(request, plan, error)) {
    err << error << '\n';
    return 1;
  }
  const std::optional<SignInMode> mode = SignInModeNamed(request.ingreso);
  if (!mode) {
    err << "--ingreso toma tavir o pam, no " << request.ingreso << '\n';
    return 1;
  }
  SignInSetup setup;
  setup.mode = *mode;
  setup.pam.config_dir = request.pam_dir;
  Status opened;
  auto db = OpenDatabase(request.db, false, opened);
  if (!db) {
    err << opened.text << '\n';
    return 1;
  }
  if (Status missing = CheckSchema(*db); !missing.ok()) {
    err << missing.text << '\n';
    return 1;
  }
  const std::string shown_db = db->DisplayName();
  RemoveLeftServerFolders();
  const std::string folder = MakeServerFolder();
  if (folder.empty()) {
    err << "No se pudo preparar el servidor (carpeta temporal)\n";
    return 1;
  }

  // Ctrl-C and SIGTERM stop the server, SIGUSR1 asks for a new sign-in address, all from a
  // thread of their own; every other thread, started below, inherits the blocked signals.
  // A client that goes away while it is answered must not end the server.
  signal(SIGPIPE, SIG_IGN);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  int status = 0;
  {
    Catalog catalog(std::move(db));
    const NumberStyle* style = StyleNamed(request.style);
    if (style == nullptr) style = &ReportStyle();
    RunBoard board(request.db, folder);
    board.SetThreads(request.threads);
    SessionLimits limits;
    if (request.idle_seconds > 0) limits.idle = std::chrono::seconds(request.idle_seconds);
    SessionStore sessions(limits);
    board.SetNumberStyle(*style);
    SignInKeys keys;
    web::HttpServer server(plan.options);
    const int bound = server.Bind(plan.host, plan.port, error);
    if (bound < 0) {
      err << error << '\n';
      RemoveTree(folder);
      return 1;
    }
    const std::vector<std::string> hosts = HostValues(request, plan, bound);
    PageRights rights(request.db, sessions);
    if (Status e = rights.Open(); !e.ok()) {
      err << e.text << '\n';
      RemoveTree(folder);
      return 1;
    }
    AccessRules access(hosts, sessions, keys, rights, setup, request.approval);
    WebApp app(catalog, board, access, rights, request.usuario, request.approval, *style);
    JournalView journal(request.db);
    JournalApp journal_app(journal, board, catalog, rights, request.usuario, *style);
    PeopleApp people_app(rights, setup.mode, request.approval);
    server.SetGuard([&access](web::HttpRequest& req, web::HttpResponse& res) {
      return access.Admit(req, res);
    });
    std::mutex err_mu;
    server.SetLogger([&err, &err_mu](const web::HttpRequest& req, const web::HttpResponse& res) {
      std::lock_guard lock(err_mu);
      err << LogLine(req, res) + "\n" << std::flush;
    });
    std::vector<std::pair<std::string, std::string>> headers = {
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"Content-Security-Policy",
         "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'; base-uri 'none'; "
         "form-action 'self'"},
    };
    server.SetDefaultHeaders(headers);
    access.Route(server);
    app.Route(server);
    journal_app.Route(server);
    people_app.Route(server);

    std::mutex out_mu;
    const std::string page = PageAddress(request, plan, hosts, bound);
    // The sign-in address with a new one-time key while the database has no account; once it
    // has one, the key would be refused: the page's plain address, and how to sign in. True
    // when a key was given.
    auto new_address = [&](const char* label) {
      const StatusOr<bool> accounts =
          rights.WithDatabase([](Database& db) { return AnyAccount(db); });
      if (accounts.ok() && *accounts) {
        std::lock_guard lock(out_mu);
        out << "TAVIR en el navegador: " << page << '\n' << AccountSignIn(setup.mode) << std::endl;
        return false;
      }
      const std::string key = keys.Issue();
      std::lock_guard lock(out_mu);
      if (key.empty()) {
        err << "No se pudo crear una clave de ingreso\n";
        return false;
      }
      out << label << page << "#clave=" << key << std::endl;
      return true;
    };
    if (!plan.warning.empty()) err << plan.warning << '\n';
    const bool key_given = new_address("TAVIR en el navegador: ");
    if (!request.proxy.empty()) {
      out << "Escucha en " << plan.host << ":" << bound << " (detrás del proxy " << request.proxy
          << ")\n";
    }
    if (key_given) {
      out << "La dirección sirve para un ingreso, durante " << SignInKeys::kLife.count() / 60
          << " minutos; otra: pulse Enter aquí o envíe SIGUSR1 "
          << "(kill -USR1 " << getpid() << ")\n";
    }
    out << "Base de datos: " << shown_db << '\n' << "Detener: Ctrl-C" << std::endl;

    std::atomic<bool> stopped{false};
    std::thread signaller([&] {
      for (;;) {
        int got = 0;
        sigwait(&signals, &got);
        if (got == SIGUSR1 && !stopped) {
          new_address("Nueva dirección de ingreso: ");
          continue;
        }
        server.Stop();
        return;
      }
    });
    // At a terminal, Enter asks for a new sign-in address.
    std::thread terminal([&] {
      if (!isatty(STDIN_FILENO)) return;
      char buffer[256];
      while (!stopped) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return;
        if (std::find(buffer, buffer + n, '\n') != buffer + n) {
          new_address("Nueva dirección de ingreso: ");
        }
      }
    });
    if (!server.Serve(error)) {
      err << error << '\n';
      status = 1;
    }
    stopped = true;
    // The server stopped on its own (not by a signal): let the signal thread end too.
    pthread_kill(signaller.native_handle(), SIGTERM);
    signaller.join();
    terminal.join();
    err << "tavir serve: detenido\n";
  }
  RemoveTree(folder);
  return status;
}

}  // namespace tavir
