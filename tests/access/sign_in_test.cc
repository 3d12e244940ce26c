// Signing in with TAVIR's own accounts, and the slow-down of failed attempts as sign_in.h promises
// it: 5 free failures per name (20 per address), then a wait of 1 second doubling up to 5
// minutes, an early attempt refused without its password being looked at. The clock is the
// test's own (a counter of seconds that the test moves), so the promise is checked exactly and at
// once: the one stand-in of these tests, since waiting 82 hours is not a test.
#include "access/sign_in.h"

#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

constexpr char kRight[] = "la-clave-correcta";

class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AddAccount(db_.db(), Actor{"root", "root@prueba"},
                           {"ana", "Ana", Role::kAdministrador, kRight}, LeastHashCost())
                    .ok());
  }
  StatusOr<Account> Try(const std::string& name, const std::string& password,
                        const std::string& address = "10.1.1.1") {
    return SignIn(db_.db(), setup_, throttle_, {name, password, address});
  }
  E2eDb db_{"sqlite"};
  double now_ = 1000;
  SignInThrottle throttle_{[this] { return now_; }};
  SignInSetup setup_;
};

TEST_F(SignInTest, TheRightPasswordSignsInAndTheTrailSaysWhoAndFromWhere) {
  StatusOr<Account> ok = Try("ana", kRight, "192.0.2.7");
  ASSERT_TRUE(ok.ok()) << ok.status().text;
  EXPECT_EQ(ok->name, "ana");
  EXPECT_EQ(ok->role, Role::kAdministrador);
  // A wrong password and an unknown name are one message, so that names cannot be guessed.
  StatusOr<Account> wrong = Try("ana", "la-clave-incorrecta", "192.0.2.7");
  StatusOr<Account> unknown = Try("nadie", kRight, "192.0.2.7");
  EXPECT_EQ(wrong.status().text, "Nombre o clave incorrectos");
  EXPECT_EQ(unknown.status().text, "Nombre o clave incorrectos");
  EXPECT_EQ(db_.Rows("SELECT PERSON, ACTION, ORIGIN, DETAIL FROM TAVIR_AUDIT WHERE ACTION LIKE "
                     "'ingreso%' ORDER BY ID"),
            (RowList{{"ana", "ingreso", "192.0.2.7", "administrador"},
                     {"ana", "ingreso-fallido", "192.0.2.7", "clave incorrecta"},
                     {"nadie", "ingreso-fallido", "192.0.2.7", "no hay tal cuenta"}}));
}

TEST_F(SignInTest, ADeactivatedAccountDoesNotSignIn) {
  ASSERT_TRUE(AddAccount(db_.db(), Actor{"ana", "x"}, {"luis", "", Role::kConsulta, kRight},
                         LeastHashCost())
                  .ok());
  ASSERT_TRUE(SetAccountActive(db_.db(), Actor{"ana", "x"}, "luis", false).ok());
  StatusOr<Account> refused = Try("luis", kRight);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().text, "La cuenta luis está desactivada");
}

// 1,000 wrong passwords against one account, each tried the moment the slow-down allows it and
// once more a moment before (from the seventh on: the sixth failure is the first that asks for a
// wait): they take at least the promised 296,011 seconds, an early try is
// refused even with the right password, and the right password still works afterwards.
TEST_F(SignInTest, AThousandWrongPasswordsTakeThePromisedTime) {
  const double start = now_;
  int checked = 0, refused_early = 0;
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const double wait = throttle_.WaitLeft("ana", "10.1.1.1");
    if (wait > 0) {
      // Just before the wait ends: refused without the password being looked at, the right one
      // included.
      now_ += wait - 0.001;
      StatusOr<Account> early = Try("ana", attempt % 100 == 0 ? kRight : "mala");
      EXPECT_FALSE(early.ok());
      EXPECT_NE(early.status().text.find("Demasiados intentos fallidos: espere 1 segundo"),
                std::string::npos)
          << early.status().text;
      ++refused_early;
      now_ += 0.001;
    }
    StatusOr<Account> wrong = Try("ana", "mala-" + std::to_string(attempt));
    EXPECT_EQ(wrong.status().text, "Nombre o clave incorrectos") << attempt;
    ++checked;
  }
  EXPECT_EQ(checked, 1000);
  EXPECT_EQ(refused_early, 994);
  EXPECT_GE(now_ - start, 296011.0);
  EXPECT_LT(now_ - start, 296012.0);
  // The last failure asks for the longest wait; once it has passed, the right password works.
  EXPECT_DOUBLE_EQ(throttle_.WaitLeft("ana", "10.1.1.1"), 300);
  EXPECT_FALSE(Try("ana", kRight).ok());
  now_ += 300;
  StatusOr<Account> ok = Try("ana", kRight);
  EXPECT_TRUE(ok.ok()) << ok.status().text;
  // A success clears the count: the next mistake is free again.
  EXPECT_FALSE(Try("ana", "mala").ok());
  EXPECT_EQ(throttle_.WaitLeft("ana", "10.1.1.1"), 0);
  EXPECT_EQ(db_.One("SELECT COUNT(*) FROM TAVIR_AUDIT WHERE ACTION = 'ingreso-fallido'"),
            std::to_string(1000 + 994 + 1 + 1));
}

TEST_F(SignInTest, WaitsFollowThePromisedSteps) {
  struct Case {
    int failures;
    double name_wait, address_wait;
  };
  // The address of one person trying many names counts every failure; each name its own.
  const Case kCases[] = {{5, 0, 0},     {6, 1, 0},      {7, 2, 0},     {10, 16, 0},
                         {14, 256, 0},  {15, 300, 0},   {20, 300, 0},  {21, 300, 1},
                         {25, 300, 16}, {29, 300, 256}, {30, 300, 300}};
  for (const Case& c : kCases) {
    SignInThrottle throttle([this] { return now_; });
    for (int i = 0; i < c.failures; ++i) throttle.Failed("ana", "10.9.9.9");
    EXPECT_DOUBLE_EQ(throttle.WaitLeft("ana", "10.0.0.1"), c.name_wait) << c.failures;
    EXPECT_DOUBLE_EQ(throttle.WaitLeft("otra", "10.9.9.9"), c.address_wait) << c.failures;
  }
}

// Many addresses against one name are slowed by the name; many names from one address by the
// address.
TEST_F(SignInTest, ManyNamesFromOneAddressAreSlowedToo) {
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(Try("nombre" + std::to_string(i), "mala", "10.7.7.7").status().text,
              "Nombre o clave incorrectos");
  }
  StatusOr<Account> slowed = Try("ana", kRight, "10.7.7.7");
  EXPECT_NE(slowed.status().text.find("Demasiados intentos fallidos"), std::string::npos);
  EXPECT_TRUE(Try("ana", kRight, "10.8.8.8").ok());
}

}  // namespace
}  // namespace tavir::testing
