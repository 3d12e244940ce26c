// The web page's sessions and one-time sign-in keys: a session is found by its whole secret
// only, ends when idle too long, at its absolute time, at sign-out or with all of its person's,
// and holds only so many streams; a key is spent at its first use and expires.
#include "serve/session_store.h"

#include <gtest/gtest.h>

#include "serve/sign_in_keys.h"

namespace tavir {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::minutes;

// A clock the tests move by hand. Fn() hands out a function that reads `now` through `this`, so a
// later change to `now` is seen at once by whatever holds the function; the FakeClock must
// therefore outlive it and stay where it is.
struct FakeClock {
  Clock::time_point now = Clock::now();
  std::function<Clock::time_point()> Fn() {
    return [this] { return now; };
  }
};

TEST(SessionStore, FoundByItsWholeSecretOnly) {
  SessionStore store;
  const std::string secret = store.Open({"ana", "todo"});
  ASSERT_FALSE(secret.empty());
  std::string id;
  ASSERT_TRUE(store.Find(secret, &id));
  EXPECT_EQ(store.Find(secret)->name, "ana");
  EXPECT_EQ(secret.substr(0, secret.find('.')), id);
  const std::string number = secret.substr(0, secret.find('.') + 1);
  // Each value spoils the secret in one way: nothing, the number without its rest, one character
  // more or less, a letter before it, or another session's number before the right rest.
  for (const std::string& wrong :
       {std::string(""), number, number + std::string(64, '0'), secret + "0",
        secret.substr(0, secret.size() - 1), "x" + secret, "2" + secret.substr(secret.find('.'))}) {
    EXPECT_FALSE(store.Find(wrong)) << wrong;
  }
}

TEST(SessionStore, EndsWhenIdleAtItsAbsoluteTimeAndOnSignOut) {
  FakeClock clock;
  // In order: the idle limit, the absolute limit, the streams a session may hold, the sessions
  // kept.
  SessionStore store({minutes(30), minutes(12 * 60), 16, 1000}, clock.Fn());
  const std::string idle = store.Open({"ana", "todo"});
  const std::string busy = store.Open({"ana", "todo"});
  for (int i = 0; i < 30; ++i) {  // 29 minutes apart, 14.5 hours in all
    clock.now += minutes(29);
    // Each Find comes 29 minutes after the last, inside the 30 idle minutes, and so renews the
    // session; only the absolute limit of 720 minutes can end it. At i = 23, 696 minutes have
    // passed and it is found; at i = 24, 725 have and it is not.
    const bool within = i * 29 + 29 < 12 * 60;
    EXPECT_EQ(store.Find(busy).has_value(), within) << i;
  }
  EXPECT_FALSE(store.Find(idle));
  const std::string out = store.Open({"eva", "todo"});
  EXPECT_TRUE(store.End(out));
  EXPECT_FALSE(store.Find(out));
  EXPECT_FALSE(store.End(out));
}

TEST(SessionStore, EndsAllOfAPerson) {
  SessionStore store;
  const std::string a1 = store.Open({"ana", "todo"}), a2 = store.Open({"ana", "todo"});
  const std::string e = store.Open({"eva", "todo"});
  EXPECT_EQ(store.EndAllOf("ana"), 2);
  EXPECT_FALSE(store.Find(a1));
  EXPECT_FALSE(store.Find(a2));
  EXPECT_TRUE(store.Find(e));
}

TEST(SessionStore, HoldsOnlySoManyStreams) {
  SessionStore store({minutes(30), minutes(60), 2, 1000});
  std::string id;
  store.Find(store.Open({"ana", "todo"}), &id);
  auto a = store.TakeStream(id), b = store.TakeStream(id);
  EXPECT_TRUE(a && b);
  EXPECT_FALSE(store.TakeStream(id));
  // Letting go of the handle gives its place back, so the next TakeStream succeeds while `b` still
  // holds the other.
  a.reset();
  EXPECT_TRUE(store.TakeStream(id));
  EXPECT_FALSE(store.TakeStream("999"));
  EXPECT_FALSE(store.TakeStream("x"));
}

TEST(SessionStore, TheOldestIdleGoesFirstPastTheCap) {
  SessionStore store({minutes(30), minutes(60), 2, 2});
  const std::string first = store.Open({"a", ""}), second = store.Open({"b", ""});
  // This use makes `second` the one idle longest, so opening a third session past the cap of 2
  // drops it, though `first` was opened earlier.
  store.Find(first);
  const std::string third = store.Open({"c", ""});
  EXPECT_TRUE(store.Find(first));
  EXPECT_FALSE(store.Find(second));
  EXPECT_TRUE(store.Find(third));
  EXPECT_EQ(store.Count(), 2);
}

TEST(SignInKeys, SpentAtFirstUseAndExpired) {
  FakeClock clock;
  SignInKeys keys(minutes(10), clock.Fn());
  const std::string a = keys.Issue(), b = keys.Issue();
  ASSERT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_FALSE(keys.Spend(""));
  EXPECT_FALSE(keys.Spend(a + "0"));
  EXPECT_TRUE(keys.Spend(a));
  EXPECT_FALSE(keys.Spend(a));
  // `b` is now exactly 10 minutes old, which already counts as expired; `c` below is spent at 9.
  clock.now += minutes(10);
  EXPECT_FALSE(keys.Spend(b));
  const std::string c = keys.Issue();
  clock.now += minutes(9);
  EXPECT_TRUE(keys.Spend(c));
}

TEST(SignInKeys, OnlyTheNewestAreKept) {
  SignInKeys keys;
  const std::string oldest = keys.Issue();
  // With the first, this makes kKept + 1 keys, one too many, so the oldest is dropped unspent.
  for (std::size_t i = 0; i < SignInKeys::kKept; ++i) keys.Issue();
  EXPECT_FALSE(keys.Spend(oldest));
}

}  // namespace
}  // namespace tavir
