/*
 * Runs a web server on libmicrohttpd, whose polling threads read requests and send answers while a
 * pool of threads runs the handlers. A request enters at Access, is gathered in an Exchange, and
 * goes through Dispatch to the guard and a route; its connection is suspended while the handler
 * works, then resumed so that Access can Send the answer. Two more threads serve all connections:
 * one feeds streamed answers, the other cuts requests that take too long. Routes and hooks are set
 * first, then Bind, then Serve, which blocks until Stop.
 */
#include "outside/web/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace tavir::web {
namespace {

using Clock = std::chrono::steady_clock;

// How often the stream thread asks the streams for more, and the watcher looks at deadlines.
constexpr std::chrono::milliseconds kStreamTick{100};
// A late connection is therefore cut up to about 200 ms after its deadline.
constexpr std::chrono::milliseconds kWatchTick{200};
// A stream whose client reads slower than this much is not asked for more until it catches up.
constexpr std::size_t kStreamBacklog = 256 * 1024;
// TLS 1.2 and 1.3 only, GnuTLS's usual choice of ciphers among them.
constexpr const char* kTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

bool SameName(const std::string& a, const std::string& b) {
  // Header names compare without regard to case. The cast matters because tolower is undefined for
  // negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string AddressText(const sockaddr* addr) {
  if (addr == nullptr) return "";
  char text[INET6_ADDRSTRLEN] = {};
  if (addr->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  } else if (addr->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    // An IPv4 client on a dual-stack socket reads as its IPv4 address.
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
      // The IPv4 address is the last 4 of the 16 bytes. Written this way, it can match the plain
      // IPv4 entries of only_from and trusted_proxies.
      inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    }
  }
  return text;
}

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A form field's name or value as sent: '+' for blanks and %XX escapes.
std::string FormDecode(std::string text) {
  // Done before the escapes are decoded, so that an escaped plus (%2B) stays a plus.
  std::replace(text.begin(), text.end(), '+', ' ');
  // The library's function decodes a C string in place and returns its new, never longer, length;
  // hence the terminator here and the resize after.
  text.push_back('\0');
  const std::size_t n = MHD_http_unescape(text.data());
  text.resize(n);
  return text;
}

// Appends the fields to `params`, after those already there. Empty parts are dropped and only the
// first '=' splits: "a=1&b&&c=x=y" gives a with "1", b with "" and c with "x=y".
void ParseForm(const std::string& body, std::vector<std::pair<std::string, std::string>>& params) {
  std::size_t pos = 0;
  while (pos <= body.size()) {
    std::size_t end = body.find('&', pos);
    if (end == std::string::npos) end = body.size();
    const std::string part = body.substr(pos, end - pos);
    if (!part.empty()) {
      const std::size_t eq = part.find('=');
      if (eq == std::string::npos) {
        params.emplace_back(FormDecode(part), "");
      } else {
        params.emplace_back(FormDecode(part.substr(0, eq)), FormDecode(part.substr(eq + 1)));
      }
    }
    pos = end + 1;
  }
}

// A bounded pool of threads for the handlers.
class WorkPool {
 public:
  WorkPool(int threads, int queued) : queued_(static_cast<std::size_t>(queued)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  // The flag is set under the lock so that no worker misses it between its test and its sleep.
  // Tasks still queued are run before the threads end.
  ~WorkPool() {
    {
      std::lock_guard lock(mu_);
      closing_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  // False when the queue is full.
  bool Post(std::function<void()> task) {
    {
      std::lock_guard lock(mu_);
      // Only waiting tasks count, not running ones: with 4 threads and room for 10, the pool can
      // hold up to 14.
      if (tasks_.size() >= queued_) return false;
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
  }
  // Waits until every task posted has ended.
  void Drain() {
    std::unique_lock lock(mu_);
    // A running task has already left the queue, so an empty queue alone does not mean that the
    // work is done.
    idle_.wait(lock, [&] { return tasks_.empty() && busy_ == 0; });
  }

 private:
  void Work() {
    std::unique_lock lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
      // Awake with nothing queued means closing; while tasks remain, a closing pool goes on
      // working.
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      ++busy_;
      lock.unlock();
      task();
      // Destroys what the task captured while the lock is free and before the task counts as ended
      // for Drain.
      task = nullptr;
      lock.lock();
      --busy_;
      if (tasks_.empty() && busy_ == 0) idle_.notify_all();
    }
  }

  const std::size_t queued_;
  std::mutex mu_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> tasks_;
  int busy_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

// A connection's request deadline, watched by the watcher thread.
struct ConnectionWatch {
  int fd = -1;
  // True while a request is awaited or read, false while it is handled and answered; the watcher
  // skips the deadline when false.
  bool armed = true;
  // Keeps later ticks from shutting the same socket down again.
  bool cut = false;
  Clock::time_point deadline;
};

// A stream on its way: the chunks made and not yet sent, and whether its connection waits.
struct StreamState {
  // Guards the fields shared by the stream thread and the polling threads. Where streams_mu is
  // needed too, it is taken first; the reverse order could deadlock.
  std::mutex mu;
  MHD_Connection* connection = nullptr;
  int fd = -1;                             // the connection's socket
  std::function<bool(std::string&)> next;  // called by the stream thread only
  std::string pending;
  bool ended = false;
  bool suspended = false;  // the connection waits for the next chunk
  bool gone = false;       // the library has let go of the response
};

struct Route {
  std::string method;
  std::regex pattern;
  Handler handler;
};

}  // namespace

bool IsNumericAddress(const std::string& text) {
  in6_addr v6{};
  in_addr v4{};
  return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (SameName(k, name)) return v;
  }
  return "";
}

// Tells a missing header (0) from an empty one, for which Header gives the same "", and shows
// repeated headers, of which Header gives only the first.
int HttpRequest::HeaderCount(const std::string& name) const {
  return static_cast<int>(std::count_if(headers.begin(), headers.end(),
                                        [&](const auto& h) { return SameName(h.first, name); }));
}

// The first value wins. Fields of a form body are added after those of the URL, so "?id=1" with a
// body of "id=2" gives "1", while ParamCount gives 2.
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

struct HttpServer::Impl {
  // One request on its way through the server.
  struct Exchange {
    enum class Stage { kReading, kWorking, kAnswered };
    Stage stage = Stage::kReading;
    bool refused = false;  // answered before its body was read whole
    HttpRequest req;
    std::string body;
    HttpResponse res;
    const Route* route = nullptr;
  };

  explicit Impl(HttpServerOptions o) : options(std::move(o)), limits(options.limits) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  HttpServerOptions options;
  // Refers to `options.limits`, so the lower connection limit that Serve may set is seen here too.
  // `options` must stay declared before it.
  const HttpLimits& limits;
  // Each Exchange keeps a pointer into this vector and no lock guards it, so routes must all be
  // added before Serve.
  std::vector<Route> routes;
  Guard guard;
  Logger logger;
  std::vector<std::pair<std::string, std::string>> default_headers;
  int listen_fd = -1;
  bool ipv6 = false;

  std::mutex stop_mu;
  std::condition_variable stop_cv;
  bool stop_asked = false;
  // Atomic because polling threads read it without stop_mu; `stop_asked` is only the signal that
  // wakes Serve.
  std::atomic<bool> stopping{false};

  std::unique_ptr<WorkPool> pool;
  MHD_Daemon* daemon = nullptr;

  std::mutex watch_mu;
  std::condition_variable watch_cv;
  std::set<ConnectionWatch*> watches;
  bool watch_closing = false;

  std::mutex streams_mu;
  std::condition_variable streams_cv;
  std::vector<std::shared_ptr<StreamState>> streams;
  bool streams_closing = false;

  // The library's callbacks.
  static MHD_Result Accept(void* cls, const sockaddr* addr, socklen_t) {
    auto* self = static_cast<Impl*>(cls);
    // An empty list lets everyone connect.
    if (self->options.only_from.empty()) return MHD_YES;
    const std::string who = AddressText(addr);
    const auto& allowed = self->options.only_from;
    // Texts are compared exactly, so an IPv6 entry must be in the short form that inet_ntop
    // writes.
    return std::find(allowed.begin(), allowed.end(), who) != allowed.end() ? MHD_YES : MHD_NO;
  }

  static void NotifyConnection(void* cls, MHD_Connection* connection, void** socket_context,
                               MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* watch = new ConnectionWatch;
      const MHD_ConnectionInfo* info =
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      watch->fd = info != nullptr ? info->connect_fd : -1;
      // Time runs from the connection itself, so a client that connects and sends nothing is cut
      // as well.
      watch->deadline = Clock::now() + std::chrono::seconds(self->limits.request_seconds);
      *socket_context = watch;
      std::lock_guard lock(self->watch_mu);
      self->watches.insert(watch);
    } else {
      // The library tells of the close before it closes the socket, so the watcher never cuts
      // a socket number that a newer connection has taken over.
      auto* watch = static_cast<ConnectionWatch*>(*socket_context);
      if (watch == nullptr) return;
      {
        // Watch holds this lock for its whole pass over the set, so once the record is erased it
        // can be deleted.
        std::lock_guard lock(self->watch_mu);
        self->watches.erase(watch);
      }
      delete watch;
      *socket_context = nullptr;
    }
  }

  static ConnectionWatch* WatchOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info != nullptr ? static_cast<ConnectionWatch*>(info->socket_context) : nullptr;
  }

  void Arm(MHD_Connection* connection, bool armed) {
    ConnectionWatch* watch = WatchOf(connection);
    if (watch == nullptr) return;
    std::lock_guard lock(watch_mu);
    watch->armed = armed;
    if (armed) watch->deadline = Clock::now() + std::chrono::seconds(limits.request_seconds);
  }

  static void Completed(void* cls, MHD_Connection* connection, void** con_cls,
                        MHD_RequestTerminationCode) {
    // Runs however the request ended, and is where the Exchange made by Begin is freed. The null
    // left behind makes Access start afresh for the next request on the connection.
    auto* self = static_cast<Impl*>(cls);
    delete static_cast<Exchange*>(*con_cls);
    *con_cls = nullptr;
    // The next request on this connection has a deadline of its own, from now.
    self->Arm(connection, true);
  }

  // The watcher: a connection whose request is not whole by its deadline is shut down; the
  // library then sees the socket end and closes the connection itself.
  void Watch() {
    std::unique_lock lock(watch_mu);
    while (!watch_closing) {
      watch_cv.wait_for(lock, kWatchTick);
      const Clock::time_point now = Clock::now();
      for (ConnectionWatch* w : watches) {
        if (w->armed && !w->cut && w->fd >= 0 && now > w->deadline) {
          w->cut = true;
          // Shut down, not closed: the descriptor belongs to the library, which closes it later.
          shutdown(w->fd, SHUT_RDWR);
        }
      }
    }
  }

  // The stream thread: asks every waiting stream for its next chunk and wakes its connection.
  void FeedStreams() {
    std::unique_lock lock(streams_mu);
    while (!streams_closing) {
      streams_cv.wait_for(lock, kStreamTick);
      for (auto it = streams.begin(); it != streams.end();) {
        StreamState& s = **it;
        std::unique_lock slock(s.mu);
        // The list's own shared_ptr kept the state alive after FreeStream; it is dropped here, in
        // the thread that walks the list.
        if (s.gone) {
          slock.unlock();
          it = streams.erase(it);
          continue;
        }
        // An ended stream stays listed until the library lets go of it, but `next` is not called
        // for it again.
        if (s.ended || s.pending.size() > kStreamBacklog) {
          ++it;
          continue;
        }
        // The library does not watch a suspended connection: a client that has gone is found
        // here, so that its stream ends (and gives its place back) at once.
        bool hung_up = false;
        if (s.suspended && s.fd >= 0) {
          pollfd p{s.fd, POLLIN | POLLRDHUP, 0};
          hung_up = poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        }
        // `next` runs without the stream's lock, so ReadStream can go on sending meanwhile.
        // streams_mu stays held, so `next` should return quickly: the other streams wait for it.
        slock.unlock();
        std::string chunk;
        const bool more = !hung_up && s.next(chunk);
        slock.lock();
        // Kept even when `next` returned false, so a last chunk can come together with the end.
        s.pending += chunk;
        if (!more) s.ended = true;
        MHD_Connection* wake = nullptr;
        if (s.suspended && (!s.pending.empty() || s.ended)) {
          // Cleared under the lock, so that EndStreams does not resume the same connection a
          // second time.
          s.suspended = false;
          wake = s.connection;
        }
        slock.unlock();
        // A suspended connection stays open until it is resumed, so `wake` is still valid.
        if (wake != nullptr) MHD_resume_connection(wake);
        ++it;
      }
    }
  }

  static ssize_t ReadStream(void* cls, uint64_t, char* buf, size_t max) {
    StreamState& s = **static_cast<std::shared_ptr<StreamState>*>(cls);
    std::lock_guard lock(s.mu);
    if (!s.pending.empty()) {
      // The library takes at most `max` bytes at a time; the rest moves to the front for the next
      // call.
      const std::size_t n = std::min(max, s.pending.size());
      std::memcpy(buf, s.pending.data(), n);
      s.pending.erase(0, n);
      return static_cast<ssize_t>(n);
    }
    // Tested only once `pending` is empty, so what was made before the end is still sent.
    if (s.ended) return MHD_CONTENT_READER_END_OF_STREAM;
    // Nothing to send: the connection waits, holding no thread, until the stream thread has more.
    s.suspended = true;
    // Done while s.mu is held, so neither the stream thread nor EndStreams can try to resume the
    // connection before it is suspended.
    MHD_suspend_connection(s.connection);
    return 0;
  }

  static void FreeStream(void* cls) {
    auto* holder = static_cast<std::shared_ptr<StreamState>*>(cls);
    {
      std::lock_guard lock((*holder)->mu);
      (*holder)->gone = true;
    }
    // After the lock is released, since this may be the last reference and would destroy the mutex
    // with the state.
    delete holder;
  }

  // The caller holds streams_mu. A stream that has ended keeps its place until the library lets go
  // of its response.
  int OpenStreams() {
    int n = 0;
    for (const auto& s : streams) {
      std::lock_guard lock(s->mu);
      if (!s->gone) ++n;
    }
    return n;
  }

  // Queues `ex->res` on the connection (from a polling thread, in the access handler).
  MHD_Result Send(MHD_Connection* connection, Exchange& ex) {
    HttpResponse& res = ex.res;
    MHD_Response* response = nullptr;
    std::shared_ptr<StreamState> stream;
    if (res.stream) {
      // Held from the count to the push_back, so that two polling threads cannot both take the
      // last place.
      std::lock_guard lock(streams_mu);
      if (stopping || OpenStreams() >= limits.streams) {
        // Turned into an ordinary answer: `response` is still null, so the buffer branch below
        // sends this text.
        res.stream = nullptr;
        res.status = 503;
        res.content_type = "text/plain; charset=utf-8";
        res.body = "Demasiadas transmisiones abiertas: intente más tarde\n";
        res.headers.emplace_back("Retry-After", "10");
      } else {
        stream = std::make_shared<StreamState>();
        stream->connection = connection;
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        stream->fd = info != nullptr ? info->connect_fd : -1;
        stream->next = std::move(res.stream);
        res.stream = nullptr;
        // The callbacks carry only a raw pointer, so the library gets a shared_ptr of its own on
        // the heap, which FreeStream deletes.
        auto* holder = new std::shared_ptr<StreamState>(stream);
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024, &ReadStream,
                                                     holder, &FreeStream);
        if (response == nullptr) {
          delete holder;
          return MHD_NO;
        }
        streams.push_back(stream);
      }
    }
    if (response == nullptr) {
      response =
          MHD_create_response_from_buffer(res.body.size(), res.body.data(), MHD_RESPMEM_MUST_COPY);
      if (response == nullptr) return MHD_NO;
    }
    for (const auto& [k, v] : default_headers)
      MHD_add_response_header(response, k.c_str(), v.c_str());
    // Only when this server itself speaks HTTPS; the age is in seconds, 365 days.
    if (!options.tls_cert_pem.empty()) {
      MHD_add_response_header(response, "Strict-Transport-Security", "max-age=31536000");
    }
    for (const auto& [k, v] : res.headers) MHD_add_response_header(response, k.c_str(), v.c_str());
    MHD_add_response_header(response, "Content-Type", res.content_type.c_str());
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(res.status), response);
    // Gives up this function's reference only; a queued response lives on until the library has
    // finished with it. If queueing failed, this frees it, and a stream is then marked gone by
    // FreeStream.
    MHD_destroy_response(response);
    // Asks for the first chunk now instead of at the next tick.
    if (stream) streams_cv.notify_one();
    ex.stage = Exchange::Stage::kAnswered;
    if (logger) logger(ex.req, res);
    return queued;
  }

  MHD_Result Refuse(MHD_Connection* connection, Exchange& ex, int status, const std::string& text) {
    // Starts from an empty answer, so nothing that was set earlier goes out with the refusal.
    ex.res = HttpResponse{};
    ex.res.status = status;
    ex.res.body = text + "\n";
    // The connection is not used again: what follows the refused request is not read.
    ex.res.headers.emplace_back("Connection", "close");
    return Send(connection, ex);
  }

  static MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, size_t key_size,
                                  const char* value, size_t value_size) {
    auto* list = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    list->emplace_back(std::string(key, key_size),
                       value != nullptr ? std::string(value, value_size) : "");
    return MHD_YES;
  }

  // The request as the handlers see it, once its headers are in.
  Exchange* Begin(MHD_Connection* connection, const char* url, const char* method) {
    auto* ex = new Exchange;
    HttpRequest& r = ex->req;
    r.method = method;
    r.path = url;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &CollectHeader, &r.headers);
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &CollectHeader, &r.params);
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    r.peer_addr = info != nullptr ? AddressText(info->client_addr) : "";
    r.remote_addr = r.peer_addr;
    r.secure = !options.tls_cert_pem.empty();
    const auto& proxies = options.trusted_proxies;
    // The header counts only when the peer is one of the listed proxies; from anyone else it is
    // ignored and remote_addr stays the peer's own address.
    if (std::find(proxies.begin(), proxies.end(), r.peer_addr) != proxies.end()) {
      // The proxy adds the address it saw last; whatever comes before it the client wrote.
      const std::string forwarded = r.Header("X-Forwarded-For");
      const std::size_t comma = forwarded.rfind(',');
      // "a, b" gives "b", and a header without a comma is taken whole.
      const std::string last =
          Trim(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1));
      if (!last.empty()) r.remote_addr = last;
    }
    return ex;
  }

  // A refusal of what the headers alone show; empty when they pass.
  std::pair<int, std::string> CheckHeaders(const HttpRequest& r) const {
    if (static_cast<int>(r.headers.size()) > limits.header_lines) {
      return {431, "Demasiados encabezados"};
    }
    if (r.HeaderCount("Host") > 1) return {400, "Solicitud con más de un encabezado Host"};
    if (r.HeaderCount("Content-Length") > 1) return {400, "Solicitud mal formada"};
    const std::string length = r.Header("Content-Length");
    if (!length.empty()) {
      const bool digits = std::all_of(length.begin(), length.end(), ::isdigit);
      // The order of the tests matters, since stoull throws on text that is no number or is too
      // large. Digits are checked first, and 12 of them always fit in 64 bits.
      if (!digits || length.size() > 12 || std::stoull(length) > limits.body_bytes) {
        return {413, "Solicitud demasiado grande"};
      }
    }
    return {0, ""};
  }

  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char* upload_data,
                           size_t* upload_data_size, void** con_cls) {
    // The library calls this several times for one request: once with the headers, once for each
    // piece of body, once when the body is complete, and again after a resume. The Exchange in
    // con_cls tells which call it is.
    auto* self = static_cast<Impl*>(cls);
    if (*con_cls == nullptr) {
      Exchange* ex = self->Begin(connection, url, method);
      *con_cls = ex;
      const auto [status, text] = self->CheckHeaders(ex->req);
      if (status != 0) {
        ex->refused = true;
        return self->Refuse(connection, *ex, status, text);
      }
      return MHD_YES;
    }
    Exchange& ex = *static_cast<Exchange*>(*con_cls);
    if (*upload_data_size != 0) {
      // Kept before the size is set to zero, which tells the library that the whole piece was
      // taken.
      const std::size_t n = *upload_data_size;
      *upload_data_size = 0;
      if (ex.refused) return MHD_YES;
      // Counts the bytes that really arrive, so it also covers a body sent in chunks with no
      // Content-Length. The test comes before the append, so the body held never passes the limit.
      if (ex.body.size() + n > self->limits.body_bytes) {
        // The library answers only before a body or after all of it: the connection is closed
        // here, so that the rest is never read.
        ex.refused = true;
        ex.res.status = 413;
        // Logged here because this answer does not go through Send, which logs the others.
        if (self->logger) self->logger(ex.req, ex.res);
        return MHD_NO;
      }
      ex.body.append(upload_data, n);
      return MHD_YES;
    }
    if (ex.refused || ex.stage == Exchange::Stage::kAnswered) return MHD_YES;
    if (ex.stage == Exchange::Stage::kWorking) {
      // Resumed by its handler's thread: the answer is ready.
      return self->Send(connection, ex);
    }
    // The request is whole: its deadline no longer runs.
    self->Arm(connection, false);
    return self->Dispatch(connection, ex);
  }

  MHD_Result Dispatch(MHD_Connection* connection, Exchange& ex) {
    HttpRequest& r = ex.req;
    const std::string type = r.Header("Content-Type");
    // Only the start is compared, so a charset after the type does not matter.
    if (!ex.body.empty() && type.rfind("application/x-www-form-urlencoded", 0) == 0) {
      ParseForm(ex.body, r.params);
    }
    // The guard runs before the routes are searched, so it sees requests for unknown paths too.
    // When it returns false, what it put in `ex.res` is the answer.
    if (guard && !guard(r, ex.res)) return Send(connection, ex);
    std::smatch m;
    for (const Route& route : routes) {
      // The whole path must match, and the first route added wins.
      if (route.method == r.method && std::regex_match(r.path, m, route.pattern)) {
        ex.route = &route;
        // The first entry is the whole path, then come the groups: "/a/([0-9]+)" on "/a/7" gives
        // "/a/7" and "7".
        for (const auto& g : m) r.matches.push_back(g.str());
        break;
      }
    }
    // A known path asked for with another method ends here too, as a 404.
    if (ex.route == nullptr) {
      ex.res = HttpResponse{};
      ex.res.status = 404;
      ex.res.body = "No encontrado\n";
      return Send(connection, ex);
    }
    if (stopping) return Refuse(connection, ex, 503, "El servidor se está deteniendo");
    ex.stage = Exchange::Stage::kWorking;
    // Suspended before its task is posted, so the task's resume always finds it suspended.
    MHD_suspend_connection(connection);
    // The pointer stays good for the task: a suspended request is not completed, so Completed
    // cannot free its Exchange before the resume.
    Exchange* task_ex = &ex;
    const bool posted = pool->Post([task_ex, connection] {
      try {
        task_ex->route->handler(task_ex->req, task_ex->res);
      } catch (const std::exception&) {
        // Drops whatever the handler had filled in before it threw.
        task_ex->res = HttpResponse{};
        task_ex->res.status = 500;
        task_ex->res.body = "Error interno\n";
      }
      // Must be the task's last step: from here a polling thread may send the answer and free the
      // Exchange.
      MHD_resume_connection(connection);
    });
    if (!posted) {
      // The connection is already suspended, so this answer goes the way of a handler's: the
      // resume brings Access back, which finds kWorking and sends `ex.res`.
      ex.res = HttpResponse{};
      ex.res.status = 503;
      ex.res.body = "Servidor ocupado: intente de nuevo\n";
      ex.res.headers.emplace_back("Retry-After", "2");
      MHD_resume_connection(connection);
    }
    return MHD_YES;
  }

  void EndStreams() {
    std::vector<MHD_Connection*> wake;
    {
      std::lock_guard lock(streams_mu);
      for (const auto& s : streams) {
        std::lock_guard slock(s->mu);
        // ReadStream still sends what is pending and then reports the end.
        s->ended = true;
        if (s->suspended && !s->gone) {
          s->suspended = false;
          wake.push_back(s->connection);
        }
      }
    }
    // Resumed once the locks are released, from the list gathered under them.
    for (MHD_Connection* c : wake) MHD_resume_connection(c);
  }
};

HttpServer::HttpServer(HttpServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

HttpServer::~HttpServer() {
  // Stop only signals, so Serve must have returned before the server is destroyed.
  Stop();
  // Closes a socket that was bound but is not in a daemon's hands; after a full run of Serve,
  // listen_fd is -1.
  if (impl_->listen_fd >= 0 && impl_->daemon == nullptr) close(impl_->listen_fd);
}

void HttpServer::Get(const std::string& pattern, Handler handler) {
  // The pattern is compiled here, so a malformed one throws std::regex_error at registration.
  impl_->routes.push_back({"GET", std::regex(pattern), std::move(handler)});
}

void HttpServer::Post(const std::string& pattern, Handler handler) {
  impl_->routes.push_back({"POST", std::regex(pattern), std::move(handler)});
}

void HttpServer::SetGuard(Guard guard) { impl_->guard = std::move(guard); }

void HttpServer::SetDefaultHeaders(
    const std::vector<std::pair<std::string, std::string>>& headers) {
  impl_->default_headers = headers;
}

void HttpServer::SetLogger(Logger logger) { impl_->logger = std::move(logger); }

// Returns the port really bound, so port 0 lets the system choose one, or -1 with `error` filled
// in.
int HttpServer::Bind(const std::string& host, int port, std::string& error) {
  const std::string where = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 ||
      found == nullptr) {
    error = "no se pudo escuchar en " + where + ": dirección desconocida";
    return -1;
  }
  int fd = -1;
  // Tries each address the name resolves to and keeps the first that can be bound and listened on.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    // Lets a restarted server take the port again while old connections are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 511) != 0) {
      close(fd);
      fd = -1;
      continue;
    }
    impl_->ipv6 = a->ai_family == AF_INET6;
  }
  freeaddrinfo(found);
  if (fd < 0) {
    error = "no se pudo escuchar en " + where + ": " + std::strerror(errno);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  impl_->listen_fd = fd;
  return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool HttpServer::Serve(std::string& error) {
  Impl& s = *impl_;
  if (s.listen_fd < 0) {
    error = "el servidor no tiene dirección";
    return false;
  }
  const bool tls = !s.options.tls_cert_pem.empty();
  if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
    error = "esta instalación de libmicrohttpd no ofrece HTTPS";
    return false;
  }
  HttpLimits& l = s.options.limits;
  // Each connection is a descriptor: the process may need more than a session's usual 1,024.
  constexpr rlim_t kOwnFiles = 128;  // the database, the runs' files, the pipes of children
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    const rlim_t wanted = static_cast<rlim_t>(l.connections) + kOwnFiles;
    if (files.rlim_cur < wanted) {
      files.rlim_cur = std::min(wanted, files.rlim_max);
      setrlimit(RLIMIT_NOFILE, &files);
      // Read again because setrlimit may have failed, and `files` would then hold a limit that was
      // not granted.
      getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < wanted) {
      // With 2,000 connections wanted, 2,128 files are needed; if only 1,024 are allowed, the
      // limit becomes 896. At 256 files or fewer it is 128.
      l.connections =
          static_cast<int>(files.rlim_cur > 2 * kOwnFiles ? files.rlim_cur - kOwnFiles : kOwnFiles);
    }
  }
  // Made before the daemon starts, since a request may be dispatched at once.
  s.pool = std::make_unique<WorkPool>(l.handler_threads, l.queued_requests);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (tls) flags |= MHD_USE_TLS;
  if (s.ipv6) flags |= MHD_USE_IPv6;
  // Each item is an option, a number and a pointer; for a callback the number carries the function
  // and the pointer its first argument.
  std::vector<MHD_OptionItem> items = {
      {MHD_OPTION_LISTEN_SOCKET, s.listen_fd, nullptr},
      {MHD_OPTION_THREAD_POOL_SIZE, l.polling_threads, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, l.connections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, l.connections_per_address, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(l.connection_memory), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, l.idle_seconds, nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::Completed), &s},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Impl::NotifyConnection), &s},
      {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
      {MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1, nullptr},
  };
  if (tls) {
    // The library gets pointers to the texts in `options`, which stay in place for as long as the
    // server exists.
    items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, s.options.tls_cert_pem.data()});
    items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, s.options.tls_key_pem.data()});
    items.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)});
  }
  items.push_back({MHD_OPTION_END, 0, nullptr});
  s.daemon = MHD_start_daemon(flags, 0, &Impl::Accept, &s, &Impl::Access, &s, MHD_OPTION_ARRAY,
                              items.data(), MHD_OPTION_END);
  if (s.daemon == nullptr) {
    s.pool.reset();
    error = tls ? "no se pudo iniciar HTTPS: revise el certificado y su clave privada"
                : "no se pudo iniciar el servidor web";
    return false;
  }
  std::thread watcher([&s] { s.Watch(); });
  std::thread feeder([&s] { s.FeedStreams(); });
  {
    std::unique_lock lock(s.stop_mu);
    // The flag is tested first, so a Stop that came before this point is not lost.
    s.stop_cv.wait(lock, [&] { return s.stop_asked; });
  }
  // Every suspended connection must be resumed before the library stops: no new work is taken,
  // the streams end, and the handlers under way finish and resume theirs.
  s.stopping = true;
  // Send tests `stopping` under streams_mu, so a stream is either already in the list and ended
  // here, or is answered with a 503.
  s.EndStreams();
  s.pool->Drain();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  s.EndStreams();
  // Ends the remaining connections through Completed, NotifyConnection and FreeStream, which use
  // the watches and stream states; both threads and the pool are therefore taken down only
  // afterwards.
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  s.listen_fd = -1;  // the library closed it
  {
    std::lock_guard lock(s.streams_mu);
    s.streams_closing = true;
  }
  s.streams_cv.notify_all();
  feeder.join();
  {
    std::lock_guard lock(s.watch_mu);
    s.watch_closing = true;
  }
  s.watch_cv.notify_all();
  watcher.join();
  // The feeder has been joined and the daemon stopped, so no other thread uses the list now.
  s.streams.clear();
  s.pool.reset();
  return true;
}

// Returns at once, without waiting for Serve to finish. It takes a mutex, so it must not be called
// from a signal handler.
void HttpServer::Stop() {
  {
    std::lock_guard lock(impl_->stop_mu);
    impl_->stop_asked = true;
  }
  impl_->stop_cv.notify_all();
}

}  // namespace tavir::web
