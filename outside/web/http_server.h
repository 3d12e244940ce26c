// A small HTTP server: routes of GET and POST requests to handlers, a guard that sees every
// request before its route, a log of every answered request, and responses that are either a
// whole body or a stream of chunks (server-sent events). The requests are served by a pool of
// threads; a handler must be safe to call from several threads at once.
#pragma once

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
  std::string remote_addr;

  // The first value of a header (names compared without case), or empty.
  std::string Header(const std::string& name) const;
  // The first value of a parameter, or empty; HasParam tells an empty value from none.
  std::string Param(const std::string& name) const;
  bool HasParam(const std::string& name) const;
  // How many values the parameter has (a repeated parameter is refused by the callers).
  int ParamCount(const std::string& name) const;
  // A cookie's value from the Cookie header, or empty.
  std::string Cookie(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the body is sent as a stream: called again and again, each call appending the next
  // chunk to `chunk` (it may wait a short while for one); the stream ends when it returns false or
  // the client goes away.
  std::function<bool(std::string& chunk)> stream;
};

using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
// True lets the request go on to its route; false sends the response as the guard left it.
using Guard = std::function<bool(const HttpRequest&, HttpResponse&)>;
using Logger = std::function<void(const HttpRequest&, const HttpResponse&)>;

class HttpServer {
 public:
  // threads: how many requests are served at once (streams hold one each while they last).
  explicit HttpServer(int threads);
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
  // Binds the address; port 0 takes a free port. The port bound, or -1 with a reason in `error`.
  int Bind(const std::string& host, int port, std::string& error);
  // Serves until Stop() is called (from another thread or a handler).
  void Serve();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavir::web
