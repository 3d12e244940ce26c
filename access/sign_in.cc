/*
 * Signs people in by password or PAM and slows down repeated failures. SignIn asks the throttle
 * first, then finds the account, checks the password, and last looks at whether the account is
 * active; each refusal made along the way is written to the audit trail. SignInThrottle keeps
 * failure counts by name and by address in memory under one mutex. Its public methods take that
 * lock, and Note and Forget rely on their caller holding it.
 */
#include "access/sign_in.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "outside/sign_in/password_hash.h"

namespace tavir {
namespace {

// Past this many names or addresses on record, those whose wait ended long ago are forgotten, so
// that attempts with ever new names cannot fill the memory.
constexpr std::size_t kMostKept = 10000;

constexpr char kWrong[] = "Nombre o clave incorrectos";

}  // namespace

std::string SlowDownWords(double seconds) {
  // Rounding up avoids announcing 0 seconds while some wait remains: 0.2 becomes 1.
  const auto whole = static_cast<long>(std::ceil(seconds));
  return "Demasiados intentos fallidos: espere " + std::to_string(whole) +
         (whole == 1 ? " segundo" : " segundos") + " antes de intentarlo de nuevo";
}

namespace {

// A hash of a password nobody has, checked for names without an account so that the time of the
// answer does not tell which names exist.
const std::string& DecoyHash() {
  // Made once, on the first call; later calls reuse it.
  static const std::string hash = HashPassword("tavir-sin-cuenta").value_or("");
  return hash;
}

}  // namespace

std::optional<SignInMode> SignInModeNamed(std::string_view name) {
  if (name == "tavir") return SignInMode::kTavir;
  if (name == "pam") return SignInMode::kPam;
  return std::nullopt;
}

SignInThrottle::SignInThrottle(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) {
    // The steady clock does not jump when the machine's time is set, so waits are neither cut
    // short nor stretched.
    clock_ = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
}

double SignInThrottle::WaitAfter(int failures, int free) {
  if (failures <= free) return 0;
  // With `free` 3, failure 4 gives 0 doublings and the first wait, failure 5 twice that, failure 6
  // four times, up to the longest wait. The limit of 30 below keeps the shift within the range of
  // long.
  const int doublings = failures - free - 1;
  if (doublings >= 30) return kLongestWaitSeconds;
  return std::min(kLongestWaitSeconds, kFirstWaitSeconds * static_cast<double>(1L << doublings));
}

double SignInThrottle::WaitLeft(const std::string& name, const std::string& address) const {
  std::lock_guard<std::mutex> hold(mutex_);
  const double now = clock_();
  double left = 0;
  for (const auto* counts : {&by_name_, &by_address_}) {
    const std::string& key = counts == &by_name_ ? name : address;
    auto it = counts->find(key);
    // The longer of the two waits counts; one already over is negative and leaves `left` at 0.
    if (it != counts->end()) left = std::max(left, it->second.next_allowed - now);
  }
  return left;
}

void SignInThrottle::Note(std::map<std::string, Failures>& counts, const std::string& key,
                          int free) {
  // Forgetting comes before the lookup, so the entry referred to below cannot be erased while in
  // use.
  if (counts.size() >= kMostKept) Forget(counts);
  Failures& f = counts[key];
  f.count += 1;
  f.next_allowed = clock_() + WaitAfter(f.count, free);
}

void SignInThrottle::Forget(std::map<std::string, Failures>& counts) {
  // A key whose longest wait has passed since its last failure starts again from nothing.
  const double now = clock_();
  std::erase_if(counts, [now](const auto& entry) {
    return entry.second.next_allowed + kLongestWaitSeconds < now;
  });
}

void SignInThrottle::Failed(const std::string& name, const std::string& address) {
  std::lock_guard<std::mutex> hold(mutex_);
  Note(by_name_, name, kFreeNameFailures);
  Note(by_address_, address, kFreeAddressFailures);
}

void SignInThrottle::Succeeded(const std::string& name, const std::string& address) {
  std::lock_guard<std::mutex> hold(mutex_);
  by_name_.erase(name);
  by_address_.erase(address);
}

StatusOr<Account> SignIn(Database& db, const SignInSetup& setup, SignInThrottle& throttle,
                         const SignInAttempt& attempt) {
  const Actor actor{attempt.name, attempt.address};
  // `why` goes to the trail and `said` to the person, so the trail can be more exact than the
  // answer. The audit result is dropped because the attempt is refused either way.
  auto refuse = [&](const std::string& why, const std::string& said) -> Status {
    (void)RecordAudit(db, actor, {kAuditSignInFailed, 0, "", why});
    return Status::Failure(said);
  };
  // An attempt made during the wait is refused before the password is looked at and is not counted
  // as a failure, so it does not lengthen the wait.
  if (const double wait = throttle.WaitLeft(attempt.name, attempt.address); wait > 0) {
    return refuse("en espera por intentos fallidos", SlowDownWords(wait));
  }
  StatusOr<std::optional<Account>> found = FindAccount(db, attempt.name);
  if (!found.ok()) return found.status();
  const bool known = found->has_value();
  bool matches = false;
  if (setup.mode == SignInMode::kPam) {
    if (known) {
      PamRequest request = setup.pam;
      request.name = attempt.name;
      request.address = attempt.address;
      const Status pam = PamSignIn(request, attempt.password);
      // When PAM itself cannot be used, the attempt says nothing about the password, so the
      // throttle is left alone.
      if (pam.code == kPamUnusable) return refuse(pam.text, "No se pudo ingresar: " + pam.text);
      matches = pam.ok();
    }
  } else {
    StatusOr<std::string> hash =
        known ? PasswordHashOf(db, attempt.name) : StatusOr<std::string>(DecoyHash());
    if (!hash.ok()) return hash.status();
    // PasswordMatches stands first so that it also runs for unknown names; with `known` first, &&
    // would skip it. `known` then keeps a match against the decoy from counting.
    matches = PasswordMatches(*hash, attempt.password) && known;
  }
  if (!matches) {
    throttle.Failed(attempt.name, attempt.address);
    return refuse(known ? "clave incorrecta" : "no hay tal cuenta", kWrong);
  }
  const Account& account = **found;
  // Tested only after the password matched, so the state of an account is told only to someone who
  // gave its password. A match implies `known`, so `found` holds an account.
  if (!account.active) {
    throttle.Failed(attempt.name, attempt.address);
    return refuse("cuenta desactivada", "La cuenta " + account.name + " está desactivada");
  }
  throttle.Succeeded(attempt.name, attempt.address);
  // A sign-in that cannot be recorded is not granted.
  if (Status e = RecordAudit(db, actor, {kAuditSignIn, 0, "", RoleName(account.role)}); !e.ok()) {
    return e;
  }
  return account;
}

}  // namespace tavir
