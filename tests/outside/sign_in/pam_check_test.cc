// Sign-in through PAM, against a local account made for the test (useradd and chpasswd, as root;
// elsewhere the test skips, and under CI it fails). PAM reads a service folder of the test's own
// (pam_start_confdir) holding the service file the package installs, packaging/pam.d/tavir, with
// the system's common-auth and common-account beside it: the real stack, pam_unix against the
// real shadow file.
#include "outside/sign_in/pam_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "access/sign_in.h"
#include "support/e2e.h"
#include "support/pdf_text.h"
#include "support/scratch.h"
#include "support/servers.h"

namespace tavir::testing {
namespace {

// A system account for the test, removed at its end.
class LocalAccount {
 public:
  LocalAccount(std::string name, const std::string& password) : name_(std::move(name)) {
    int status = 0;
    (void)CommandOutput("userdel " + name_ + " 2>/dev/null", &status);
    (void)CommandOutput("useradd --no-create-home --shell /usr/sbin/nologin " + name_ + " 2>&1",
                        &status);
    if (status != 0) return;
    (void)CommandOutput("printf '%s:%s\\n' " + name_ + " '" + password + "' | chpasswd 2>&1",
                        &status);
    made_ = status == 0;
  }
  ~LocalAccount() { (void)CommandOutput("userdel " + name_ + " 2>/dev/null"); }
  bool made() const { return made_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool made_ = false;
};

// The package's service file with the system's stack beside it.
std::string ServiceFolder(const ScratchDir& dir) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(dir.path()) / "pam.d";
  fs::create_directories(folder);
  fs::copy_file(fs::path(TAVIR_SOURCE_DIR) / "packaging/pam.d/tavir", folder / "tavir");
  for (const char* part : {"common-auth", "common-account"}) {
    fs::copy_file(fs::path("/etc/pam.d") / part, folder / part);
  }
  return folder.string();
}

class PamSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const bool root = geteuid() == 0;
    TAVIR_NEED_SERVER(root, "root, to make a local account for the PAM test");
    account_ = std::make_unique<LocalAccount>("tavirpam" + std::to_string(getpid() % 100000),
                                              "Clave-Del-Sistema-9");
    TAVIR_NEED_SERVER(account_->made(), "useradd and chpasswd");
    request_.config_dir = ServiceFolder(scratch_);
    request_.name = account_->name();
    request_.address = "127.0.0.1";
  }
  ScratchDir scratch_;
  std::unique_ptr<LocalAccount> account_;
  PamRequest request_;
};

TEST_F(PamSignInTest, TheSystemPasswordSignsInAndAWrongOneIsRefused) {
  EXPECT_TRUE(PamSignIn(request_, "Clave-Del-Sistema-9").ok());
  const Status wrong = PamSignIn(request_, "Clave-Del-Sistema-8");
  EXPECT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.text.rfind("nombre o clave incorrectos", 0), 0u) << wrong.text;
  PamRequest unknown = request_;
  unknown.name = "tavirpam-nadie";
  EXPECT_FALSE(PamSignIn(unknown, "Clave-Del-Sistema-9").ok());
  EXPECT_FALSE(PamSignIn(request_, "").ok());
}

TEST_F(PamSignInTest, AMissingServiceIsSaidAsPamNotAsAWrongPassword) {
  PamRequest missing = request_;
  missing.service = "tavir-sin-servicio";
  const Status e = PamSignIn(missing, "Clave-Del-Sistema-9");
  EXPECT_EQ(e.code, kPamUnusable) << e.text;
}

// The role is TAVIR's: a system account signs in only where a TAVIR account of that name exists
// and is active, and then with that account's role.
TEST_F(PamSignInTest, SignsInWithTheTavirAccountsRole) {
  E2eDb db("sqlite");
  SignInSetup setup;
  setup.mode = SignInMode::kPam;
  setup.pam = request_;
  SignInThrottle throttle;
  const SignInAttempt attempt{account_->name(), "Clave-Del-Sistema-9", "127.0.0.1"};
  StatusOr<Account> before = SignIn(db.db(), setup, throttle, attempt);
  EXPECT_FALSE(before.ok());
  ASSERT_TRUE(AddAccount(db.db(), Actor{"root", "root@test"},
                         {"jefa", "Jefa", Role::kAdministrador, "clave-de-jefa-1"}, LeastHashCost())
                  .ok());
  ASSERT_TRUE(
      AddAccount(db.db(), Actor{"jefa", "jefa@test"}, {account_->name(), "", Role::kAprobador, ""})
          .ok());
  StatusOr<Account> signed_in = SignIn(db.db(), setup, throttle, attempt);
  ASSERT_TRUE(signed_in.ok()) << signed_in.status().text;
  EXPECT_EQ(signed_in->role, Role::kAprobador);
  EXPECT_FALSE(signed_in->has_password);
  // A TAVIR password is no way in where people sign in through PAM.
  EXPECT_FALSE(SignIn(db.db(), setup, throttle, {"jefa", "clave-de-jefa-1", "127.0.0.1"}).ok());
  EXPECT_EQ(db.Rows("SELECT PERSON, ACTION, ORIGIN, DETAIL FROM TAVIR_AUDIT WHERE ACTION LIKE "
                    "'ingreso%' ORDER BY ID"),
            (RowList{{account_->name(), "ingreso-fallido", "127.0.0.1", "no hay tal cuenta"},
                     {account_->name(), "ingreso", "127.0.0.1", "aprobador"},
                     {"jefa", "ingreso-fallido", "127.0.0.1", "clave incorrecta"}}));
}

}  // namespace
}  // namespace tavir::testing
