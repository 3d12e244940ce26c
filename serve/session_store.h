// The web page's sessions, held by the server only. Opening a session for a person gives a
// random secret that the page keeps (in its own storage, never in a cookie) and sends with every
// request; the server keeps the session's number and its secret, and finds a session by the
// number with the secret compared in constant time. A session ends when it is not used for
// the idle time, at the latest the absolute time after it opened, or when it is ended (sign-out,
// or every session of a person at once). Each session may hold only so many event streams.
// Safe to use from several threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavir {

// Who a session is for.
struct Person {
  std::string name;
  std::string role;
  std::int64_t epoch = 0;  // the account's epoch at sign-in: a later change ends the session
};

struct SessionLimits {
  std::chrono::seconds idle{30 * 60};
  std::chrono::seconds absolute{12 * 60 * 60};
  int streams = 16;     // event streams one session may hold open
  int sessions = 1000;  // open sessions in all: the oldest idle one goes first
};

class SessionStore {
 public:
  using Clock = std::chrono::steady_clock;
  // `now` tells the time (a test may move it).
  explicit SessionStore(SessionLimits limits = {},
                        std::function<Clock::time_point()> now = &Clock::now);

  // Opens a session for `person`; its secret as the page sends it ("NUMBER.HEX"), or empty when
  // the random source fails.
  std::string Open(const Person& person);
  // The session's person, when `secret` names a live session; the use counts as activity.
  // `session_id`, when given, receives the session's number as text (for the handlers).
  std::optional<Person> Find(const std::string& secret, std::string* session_id = nullptr);
  // Whether the session numbered `session_id` is still live (no activity counted).
  bool Live(const std::string& session_id);
  // Ends the session `secret` names; false when there is none.
  bool End(const std::string& secret);
  // Ends every session of the person named; how many ended.
  int EndAllOf(const std::string& name);
  // How many sessions are live.
  int Count();

  // A place for one event stream of a session: held while the stream lasts, given back when
  // the slot is destroyed. Null when the session already holds its streams or is not live.
  std::shared_ptr<void> TakeStream(const std::string& session_id);

 private:
  struct Session {
    std::string secret;  // the random part
    Person person;
    Clock::time_point opened, used;
    int streams = 0;
  };

  // Under mu_: drops the sessions that have expired.
  void Expire(Clock::time_point now);
  bool Expired(const Session& s, Clock::time_point now) const;
  void GiveBackStream(std::uint64_t id);

  const SessionLimits limits_;
  const std::function<Clock::time_point()> now_;
  std::mutex mu_;
  std::map<std::uint64_t, Session> sessions_;
  std::uint64_t next_id_ = 1;
};

}  // namespace tavir
