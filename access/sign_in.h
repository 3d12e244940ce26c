// Signing in: a name and a password checked against TAVIR's own account (its Argon2id hash) or,
// where the installer chose it, against the machine's PAM stack (the role is still the TAVIR
// account's). Every attempt is recorded in the audit trail, a failed one with why.
//
// Failed attempts are slowed down, per account name and per client address, and the promise is:
// a name may fail 5 times in a row and an address 20 times freely; after that, each further
// attempt must wait 1 second after the next failure, the wait doubling with each failure up to 5
// minutes. An attempt made before its wait has ended is refused without the password being looked
// at, so waiting is the only way on; a success clears the name's and the address's count. So
// 1,000 wrong passwords against one account take at least 296,011 seconds (82 hours): 5 free
// failures, waits of 1, 2, 4 ... 256 seconds (511 in all) and 985 waits of 300 seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "access/accounts.h"
#include "outside/base/status_or.h"
#include "outside/db/database.h"
#include "outside/sign_in/pam_check.h"

namespace tavir {

enum class SignInMode { kTavir, kPam };

// "tavir" or "pam"; none for another name.
std::optional<SignInMode> SignInModeNamed(std::string_view name);

// The slow-down of failed sign-ins, kept in memory by the server that signs people in.
class SignInThrottle {
 public:
  static constexpr int kFreeNameFailures = 5;
  static constexpr int kFreeAddressFailures = 20;
  static constexpr double kFirstWaitSeconds = 1;
  static constexpr double kLongestWaitSeconds = 300;

  // Seconds on a clock that only goes forward.
  using Clock = std::function<double()>;
  // `clock` empty: the system's monotonic clock.
  explicit SignInThrottle(Clock clock = {});

  double Now() const { return clock_(); }
  // The seconds an attempt for `name` from `address` must still wait (0: it may be made now).
  double WaitLeft(const std::string& name, const std::string& address) const;
  void Failed(const std::string& name, const std::string& address);
  void Succeeded(const std::string& name, const std::string& address);

 private:
  struct Failures {
    int count = 0;
    double next_allowed = 0;  // on the clock
  };
  static double WaitAfter(int failures, int free);
  void Note(std::map<std::string, Failures>& counts, const std::string& key, int free);
  void Forget(std::map<std::string, Failures>& counts);

  Clock clock_;
  mutable std::mutex mutex_;
  std::map<std::string, Failures> by_name_, by_address_;
};

// The refusal of an attempt that must still wait `seconds`: "Demasiados intentos fallidos:
// espere 8 segundos antes de intentarlo de nuevo".
std::string SlowDownWords(double seconds);

struct SignInSetup {
  SignInMode mode = SignInMode::kTavir;
  PamRequest pam;  // the service and its folder, for the PAM mode; name and address are set here
};

struct SignInAttempt {
  std::string name;
  std::string password;
  std::string address;  // the client's address, for the slow-down and the audit trail
};

// The signed-in account, or a refusal to say to the person: a wrong name or password (one
// message for both, so that names cannot be guessed), an account that may not sign in, or the
// wait still due ("Demasiados intentos fallidos: espere 8 segundos"). The attempt is recorded in
// the audit trail either way; a refusal of the database to record a success refuses the sign-in.
StatusOr<Account> SignIn(Database& db, const SignInSetup& setup, SignInThrottle& throttle,
                         const SignInAttempt& attempt);

}  // namespace tavir
