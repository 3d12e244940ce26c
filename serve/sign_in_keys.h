// One-time sign-in keys: the key `tavir serve` prints in the address to open. A key opens one
// session and is spent by it; a key nobody used expires a few minutes after it was made. Only the
// newest few keys are kept. Safe to use from several threads at once.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tavir {

class SignInKeys {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLife{10 * 60};
  static constexpr std::size_t kKept = 8;

  explicit SignInKeys(std::chrono::seconds life = kLife,
                      std::function<Clock::time_point()> now = &Clock::now);
  // A new key (128 random bits as hexadecimal digits); empty when the random source fails.
  std::string Issue();
  // True, once, for a key issued and neither spent nor expired.
  bool Spend(const std::string& key);

 private:
  struct Key {
    std::string text;
    Clock::time_point made;
  };
  const std::chrono::seconds life_;
  const std::function<Clock::time_point()> now_;
  std::mutex mu_;
  std::vector<Key> keys_;
};

}  // namespace tavir
