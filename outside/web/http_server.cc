/*
 * Translates between this server's request and response types and those of cpp-httplib, so
 * handlers and guard see no library types. A request is first copied for the guard; if it passes,
 * the route's wrapper copies it again, runs the handler and writes the answer back, and the logger
 * then gets a reduced copy. The worker threads read the guard and the logger without a lock, so
 * both have to be set before Serve, and Serve needs a successful Bind first.
 */
#include "outside/web/http_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace tavir::web {
namespace {

// The sizes are compared first because std::equal takes its length from `a` alone and would read
// past a shorter `b`. The casts are needed because std::tolower is undefined for negative char
// values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

HttpRequest FromLibrary(const httplib::Request& req) {
  HttpRequest r;
  r.method = req.method;
  r.path = req.path;
  for (const auto& m : req.matches) r.matches.push_back(m.str());
  for (const auto& [k, v] : req.params) r.params.emplace_back(k, v);
  for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
  r.remote_addr = req.remote_addr;
  return r;
}

// Takes `from` by non-const reference because a stream is moved out of it; `from` must not be
// streamed again afterwards.
void ToLibrary(HttpResponse& from, httplib::Response& res) {
  res.status = from.status;
  for (const auto& [k, v] : from.headers) res.set_header(k, v);
  if (!from.stream) {
    res.set_content(from.body, from.content_type);
    return;
  }
  // The library calls the provider after the handler has returned and its HttpResponse is gone, so
  // the lambda has to own the function.
  auto stream = std::move(from.stream);
  res.set_chunked_content_provider(from.content_type,
                                   [stream](std::size_t, httplib::DataSink& sink) {
                                     std::string chunk;
                                     const bool more = stream(chunk);
                                     // An empty chunk is not written, so a call that waited in
                                     // vain can return true and is simply called again. A failed
                                     // write returns false, which makes the library drop the
                                     // response.
                                     if (!chunk.empty() && !sink.write(chunk.data(), chunk.size()))
                                       return false;
                                     // The last call may both fill `chunk` and return false, so
                                     // the end is marked only after the write.
                                     if (!more) sink.done();
                                     return true;
                                   });
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (SameName(k, name)) return v;
  }
  return "";
}

std::string HttpRequest::Param(const std::string& name) const {
  for (const auto& [k, v] : params) {
    if (k == name) return v;
  }
  return "";
}

bool HttpRequest::HasParam(const std::string& name) const { return ParamCount(name) > 0; }

int HttpRequest::ParamCount(const std::string& name) const {
  return static_cast<int>(
      std::count_if(params.begin(), params.end(), [&](const auto& p) { return p.first == name; }));
}

std::string HttpRequest::Cookie(const std::string& name) const {
  // With "a=1; sid=x=y" and the name "sid", the second part is " sid=x=y"; its leading blank is
  // cut and the text after the first '=' is returned, "x=y". Cookie names are compared with case,
  // unlike header names.
  const std::string header = Header("Cookie");
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(pos, end - pos);
    const std::size_t first = part.find_first_not_of(' ');
    part = first == std::string::npos ? "" : part.substr(first);
    const std::size_t eq = part.find('=');
    if (eq != std::string::npos && part.substr(0, eq) == name) return part.substr(eq + 1);
    pos = end + 1;
  }
  return "";
}

struct HttpServer::Impl {
  httplib::Server server;
  Guard guard;
  Logger logger;

  httplib::Server::Handler Wrap(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
      HttpRequest r = FromLibrary(req);
      HttpResponse out;
      handler(r, out);
      ToLibrary(out, res);
    };
  }
};

HttpServer::HttpServer(int threads) : impl_(std::make_unique<Impl>()) {
  // The library calls this when it starts listening, after the constructor has returned, so
  // `threads` is captured by value. The library owns the pool and deletes it.
  impl_->server.new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<std::size_t>(threads));
  };
  // Form posts are small; a larger body is refused before it is read.
  impl_->server.set_payload_max_length(64 * 1024);
  impl_->server.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        if (!impl_->guard) return httplib::Server::HandlerResponse::Unhandled;
        // This runs before the route is matched and before the body is read, so the guard finds no
        // `matches` and no form fields, only query parameters.
        HttpRequest r = FromLibrary(req);
        HttpResponse out;
        // When the guard returns true its `out` is dropped, including headers it set; the handler
        // starts from a fresh response.
        if (impl_->guard(r, out)) return httplib::Server::HandlerResponse::Unhandled;
        ToLibrary(out, res);
        return httplib::Server::HandlerResponse::Handled;
      });
  impl_->server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    if (!impl_->logger) return;
    // The logger gets only method, path, remote address and status; the other fields keep their
    // defaults.
    HttpRequest r;
    r.method = req.method;
    r.path = req.path;
    r.remote_addr = req.remote_addr;
    HttpResponse out;
    out.status = res.status;
    impl_->logger(r, out);
  });
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Get(const std::string& pattern, Handler handler) {
  impl_->server.Get(pattern, impl_->Wrap(std::move(handler)));
}

void HttpServer::Post(const std::string& pattern, Handler handler) {
  impl_->server.Post(pattern, impl_->Wrap(std::move(handler)));
}

void HttpServer::SetGuard(Guard guard) { impl_->guard = std::move(guard); }

void HttpServer::SetDefaultHeaders(
    const std::vector<std::pair<std::string, std::string>>& headers) {
  // A repeated name is kept as several headers, since the library's header map allows duplicates.
  // A second call replaces the whole set.
  httplib::Headers all;
  for (const auto& [k, v] : headers) all.emplace(k, v);
  impl_->server.set_default_headers(std::move(all));
}

void HttpServer::SetLogger(Logger logger) { impl_->logger = std::move(logger); }

int HttpServer::Bind(const std::string& host, int port, std::string& error) {
  // The two library calls report failure differently, a negative port and false, so both are
  // brought to a `bound` of zero or less. With port 0 the error text shows 0, as no port was
  // obtained.
  int bound = port;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port(host);
  } else if (!impl_->server.bind_to_port(host, port)) {
    bound = -1;
  }
  if (bound <= 0) {
    error = "no se pudo escuchar en " + host + ":" + std::to_string(port);
    return -1;
  }
  return bound;
}

void HttpServer::Serve() { impl_->server.listen_after_bind(); }

void HttpServer::Stop() {
  // The check lets the destructor call this after an explicit Stop or when Serve never ran.
  if (impl_->server.is_running()) impl_->server.stop();
}

}  // namespace tavir::web
