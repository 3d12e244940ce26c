/*
 * Makes sign-in keys and redeems them from one list, kept in order of issue and reached only under
 * the mutex. A match is erased before Spend returns, so of two callers with the same key just one
 * gets true.
 */
#include "serve/sign_in_keys.h"

#include "outside/web/random_token.h"

namespace tavir {

SignInKeys::SignInKeys(std::chrono::seconds life, std::function<Clock::time_point()> now)
    : life_(life), now_(std::move(now)) {}

std::string SignInKeys::Issue() {
  std::string key = web::RandomHex(16);
  if (key.empty()) return "";
  std::lock_guard lock(mu_);
  // The front is the oldest: a ninth key pushes out the first.
  if (keys_.size() >= kKept) keys_.erase(keys_.begin());
  keys_.push_back({key, now_()});
  return key;
}

bool SignInKeys::Spend(const std::string& key) {
  std::lock_guard lock(mu_);
  const Clock::time_point now = now_();
  std::erase_if(keys_, [&](const Key& k) { return now - k.made >= life_; });
  // Every key is compared, in a time that tells nothing of which one matched.
  std::size_t found = keys_.size();
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (web::SameSecret(key, keys_[i].text)) found = i;
  }
  if (found == keys_.size()) return false;
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(found));
  return true;
}

}  // namespace tavir
