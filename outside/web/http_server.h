// A small HTTP server: routes of GET and POST requests to handlers, a guard that sees every
// request before its route, a log of every answered request, and responses that are either a
// whole body or a stream of chunks (server-sent events); HTTPS when given a certificate.
//
// The limits hold before any guard or handler sees a request, so a client that has no key at all
// cannot wear the server down: a deadline for a request's headers and body together (a client
// that sends a byte now and then is cut off), a cap on connections per client address and in all,
// on the memory of a connection (which bounds the header's size) and on the count of header
// lines, and on a body's size (refused at its announced length, or while it is read, chunked
// bodies included). A few polling threads do every connection's input and output, so a slow or
// silent client holds no thread; the guard runs on them and must not wait. The handlers run on a
// bounded pool of threads of their own (a slow handler never holds up the polling); when that
// pool's queue is full the request is answered 503. Streams are fed by one thread of their own
// and are capped in all.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavir::web {

struct HttpRequest {
  std::string method;
  std::string path;                  // without the query
  std::vector<std::string> matches;  // the route pattern's groups, the whole path first
  std::vector<std::pair<std::string, std::string>> params;   // query and form fields
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  // The client's address: the connection's peer, or, when the peer is a trusted proxy, the
  // address its X-Forwarded-For header adds last.
  std::string remote_addr;
  std::string peer_addr;  // the connection's peer itself
  bool secure = false;    // came over HTTPS
  // Set by the guard for the handlers: the session the request belongs to (empty: none).
  std::string session;

  // The first value of a header (names compared without case), or empty.
  std::string Header(const std::string& name) const;
  // How many times the header is given.
  int HeaderCount(const std::string& name) const;
  // The first value of a parameter, or empty; HasParam tells an empty value from none.
  std::string Param(const std::string& name) const;
  bool HasParam(const std::string& name) const;
  // How many values the parameter has (a repeated parameter is refused by the callers).
  int ParamCount(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the body is sent as a stream. The server's stream thread calls it about ten times
  // a second while nothing of the stream waits to be sent; each call appends to `chunk` what is
  // ready now (possibly nothing) and must not wait. The stream ends when it returns false or the
  // client goes away; the function is then destroyed (on any thread).
  std::function<bool(std::string& chunk)> stream;
};

using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
// True lets the request go on to its route; false sends the response as the guard left it. It
// runs on a polling thread: it must answer at once. It may fill in `session`.
using Guard = std::function<bool(HttpRequest&, HttpResponse&)>;
using Logger = std::function<void(const HttpRequest&, const HttpResponse&)>;

// The limits, with the values `tavir serve` uses.
struct HttpLimits {
  int request_seconds = 10;  // from a request's first byte to its body's end
  int idle_seconds = 30;     // a connection that neither sends nor reads is closed
  int connections = 1000;    // open connections in all
  int connections_per_address = 100;
  std::size_t connection_memory = 32 * 1024;  // per connection: the request line and headers fit
  int header_lines = 100;
  std::size_t body_bytes = 64 * 1024;
  int polling_threads = 1;  // a pool would divide the connections in all among its threads
  int handler_threads = 8;
  int queued_requests = 256;  // waiting for a handler thread
  int streams = 64;           // open streams in all
};

struct HttpServerOptions {
  HttpLimits limits;
  // PEM texts of the certificate (chain) and its private key; both empty: plain HTTP. HTTPS
  // takes TLS 1.2 and 1.3 only and every response then carries Strict-Transport-Security.
  std::string tls_cert_pem, tls_key_pem;
  // Numeric addresses of reverse proxies whose X-Forwarded-For names the client.
  std::vector<std::string> trusted_proxies;
  // When not empty, only connections from these numeric addresses are accepted.
  std::vector<std::string> only_from;
};

// True for a numeric IPv4 or IPv6 address (no name).
bool IsNumericAddress(const std::string& text);

class HttpServer {
 public:
  explicit HttpServer(HttpServerOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // pattern: a regular expression matched against the whole path.
  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);
  void SetGuard(Guard guard);
  // Headers every response carries.
  void SetDefaultHeaders(const std::vector<std::pair<std::string, std::string>>& headers);
  void SetLogger(Logger logger);
  // Binds the address (a numeric address or a name such as localhost); port 0 takes a free
  // port. The port bound, or -1 with a reason in `error`.
  int Bind(const std::string& host, int port, std::string& error);
  // Serves until Stop() is called (from another thread or a handler). False, with a reason in
  // `error`, when the server cannot start (a certificate it cannot use, no TLS support).
  bool Serve(std::string& error);
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavir::web
