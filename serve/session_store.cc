/*
 * Keeps the open sessions in a map from a running number to a secret, the person and the times of
 * opening and last use. Open hands out "NUMBER.SECRET"; Find and End need that whole text, while
 * Live and TakeStream take the bare number that Find reports. No timer clears the map: Open and
 * Count sweep out expired entries, and Find erases the one it meets.
 */
#include "serve/session_store.h"

#include <algorithm>

#include "outside/web/random_token.h"

namespace tavir {
namespace {

// "NUMBER.HEX" into its parts; false when it is not of that form.
bool SplitSecret(const std::string& text, std::uint64_t& id, std::string& secret) {
  // At most 18 digits before the dot keep the number from overflowing 64 bits. "12.ab" gives 12
  // and "ab".
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 18) return false;
  id = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  secret = text.substr(dot + 1);
  return !secret.empty();
}

// The bare number, as Find writes it to `session_id`, with the same 18-digit limit as in
// SplitSecret.
bool ParseId(const std::string& text, std::uint64_t& id) {
  if (text.empty() || text.size() > 18) return false;
  id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

}  // namespace

SessionStore::SessionStore(SessionLimits limits, std::function<Clock::time_point()> now)
    : limits_(limits), now_(std::move(now)) {}

// Either limit alone ends a session, and reaching it exactly is enough: with an idle limit of 30
// minutes, one last used 30 minutes ago has expired.
bool SessionStore::Expired(const Session& s, Clock::time_point now) const {
  return now - s.used >= limits_.idle || now - s.opened >= limits_.absolute;
}

// Takes no lock itself; the caller must hold mu_.
void SessionStore::Expire(Clock::time_point now) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = Expired(it->second, now) ? sessions_.erase(it) : std::next(it);
  }
}

std::string SessionStore::Open(const Person& person) {
  const std::string secret = web::RandomHex(32);
  // Without random bytes no session is opened, and the caller gets an empty string.
  if (secret.empty()) return "";
  std::lock_guard lock(mu_);
  const Clock::time_point now = now_();
  Expire(now);
  // Expired sessions went first, so a live one is given up only when the store is still full: the
  // one unused for longest.
  if (static_cast<int>(sessions_.size()) >= limits_.sessions) {
    auto oldest = std::min_element(
        sessions_.begin(), sessions_.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    sessions_.erase(oldest);
  }
  const std::uint64_t id = next_id_++;
  sessions_[id] = Session{secret, person, now, now, 0};
  return std::to_string(id) + "." + secret;
}

std::optional<Person> SessionStore::Find(const std::string& secret, std::string* session_id) {
  std::uint64_t id = 0;
  std::string part;
  if (!SplitSecret(secret, id, part)) return std::nullopt;
  std::lock_guard lock(mu_);
  auto it = sessions_.find(id);
  // An unknown number and a wrong secret give the same answer.
  if (it == sessions_.end() || !web::SameSecret(part, it->second.secret)) return std::nullopt;
  const Clock::time_point now = now_();
  if (Expired(it->second, now)) {
    sessions_.erase(it);
    return std::nullopt;
  }
  // Only this renews the idle time. Live and TakeStream leave it alone, so asking them repeatedly
  // does not keep a session open.
  it->second.used = now;
  if (session_id != nullptr) *session_id = std::to_string(id);
  return it->second.person;
}

bool SessionStore::Live(const std::string& session_id) {
  std::uint64_t id = 0;
  if (!ParseId(session_id, id)) return false;
  std::lock_guard lock(mu_);
  auto it = sessions_.find(id);
  // An expired session is reported as gone but stays in the map until Open, Count or Find removes
  // it.
  return it != sessions_.end() && !Expired(it->second, now_());
}

bool SessionStore::End(const std::string& secret) {
  std::uint64_t id = 0;
  std::string part;
  if (!SplitSecret(secret, id, part)) return false;
  std::lock_guard lock(mu_);
  auto it = sessions_.find(id);
  if (it == sessions_.end() || !web::SameSecret(part, it->second.secret)) return false;
  sessions_.erase(it);
  return true;
}

int SessionStore::EndAllOf(const std::string& name) {
  std::lock_guard lock(mu_);
  return static_cast<int>(
      std::erase_if(sessions_, [&](const auto& s) { return s.second.person.name == name; }));
}

int SessionStore::Count() {
  std::lock_guard lock(mu_);
  Expire(now_());
  return static_cast<int>(sessions_.size());
}

std::shared_ptr<void> SessionStore::TakeStream(const std::string& session_id) {
  std::uint64_t id = 0;
  if (!ParseId(session_id, id)) return nullptr;
  std::lock_guard lock(mu_);
  auto it = sessions_.find(id);
  if (it == sessions_.end() || Expired(it->second, now_()) ||
      it->second.streams >= limits_.streams) {
    return nullptr;
  }
  // Checked and counted under one lock, so two callers cannot both take the last place.
  ++it->second.streams;
  // The slot gives its place back when the stream lets go of it; the store outlives the server
  // and so every stream.
  return std::shared_ptr<void>(static_cast<void*>(this), [this, id](void*) { GiveBackStream(id); });
}

// The session may have ended while its stream ran, and then there is nothing to give back. Numbers
// come from a rising counter, so a late return does not lower another session's count.
void SessionStore::GiveBackStream(std::uint64_t id) {
  std::lock_guard lock(mu_);
  auto it = sessions_.find(id);
  if (it != sessions_.end() && it->second.streams > 0) --it->second.streams;
}

}  // namespace tavir
