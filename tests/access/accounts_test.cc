// TAVIR's own accounts on both backends: the first account is an administrator, names and
// passwords are checked, only the hash is stored (the password is nowhere in the database), each
// change raises the account's epoch (its sessions end) and has its row in the audit trail, and the
// last active administrator keeps the role and the right to sign in.
#include "access/accounts.h"

#include <gtest/gtest.h>

#include "support/e2e.h"
#include "support/pdf_text.h"

namespace tavir::testing {
namespace {

// The actor behind Add and many direct calls; its two fields come back as PERSON and ORIGIN in the
// rows of TAVIR_AUDIT.
const Actor kRoot{"root", "root@prueba"};

class Accounts : public E2eTest {
 protected:
  // Returns the status unchecked, so a test can expect a refusal as well as a success. The default
  // password has 15 characters, above the minimum of 10, so a call that leaves it out is never
  // refused for its length.
  Status Add(const std::string& name, Role role, const std::string& password = "una-clave-larga") {
    return AddAccount(db().db(), kRoot, {name, "Nombre de " + name, role, password},
                      LeastHashCost());
  }
  // A failed read or a missing account is recorded as a test failure and gives an empty Account,
  // so the test goes on without dereferencing an optional that holds nothing.
  Account Find(const std::string& name) {
    StatusOr<std::optional<Account>> found = FindAccount(db().db(), name);
    EXPECT_TRUE(found.ok() && found->has_value()) << name;
    return found.ok() && found->has_value() ? **found : Account{};
  }
};

TEST_P(Accounts, TheFirstAccountIsAnAdministrator) {
  // The table is still empty, so the role alone causes this refusal; the same call succeeds
  // further down, once jefa exists.
  const Status first = Add("ana", Role::kPreparador);
  EXPECT_FALSE(first.ok());
  EXPECT_NE(first.text.find("La primera cuenta debe ser de administrador"), std::string::npos);
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM TAVIR_ACCOUNTS"), "0");
  ASSERT_TRUE(Add("jefa", Role::kAdministrador).ok());
  ASSERT_TRUE(Add("ana", Role::kPreparador).ok());
  EXPECT_FALSE(Add("ana", Role::kAprobador).ok());  // the name is taken
  std::vector<Account> all;
  ASSERT_TRUE(ListAccounts(db().db(), all).ok());
  // An assert, because the lines below index both entries. The list comes in name order: ana is
  // first although jefa was added before her.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "ana");
  EXPECT_EQ(all[0].role, Role::kPreparador);
  EXPECT_EQ(all[0].full_name, "Nombre de ana");
  EXPECT_TRUE(all[0].active && all[0].has_password);
  EXPECT_EQ(all[1].name, "jefa");
}

TEST_P(Accounts, BadNamesAndPasswordsAreRefusedWithNothingStored) {
  // Without an administrator in place, the cases below would meet the first-account rule instead
  // of the rule each one is meant to break.
  ASSERT_TRUE(Add("jefa", Role::kAdministrador).ok());
  struct Case {
    // said is a piece of the expected refusal; left empty, it means that the case must be
    // accepted.
    std::string name, password, said;
  };
  // Each case breaks one rule, so the message shows which check refused it. "Ana" fails on its
  // first letter, "aNa" only on a later one; 41 and 257 characters are one over the limits of 40
  // and 256; "anastasia1" has the 10 characters needed and fails only for being equal to the name.
  const Case kCases[] = {
      {"", "una-clave-larga", "vacío"},
      {"Ana", "una-clave-larga", "empezar"},
      {"aNa", "una-clave-larga", "minúsculas"},
      {"ana perez", "una-clave-larga", "minúsculas"},
      {"-ana", "una-clave-larga", "empezar"},
      {std::string(41, 'a'), "una-clave-larga", "40"},
      {"ana", "corta", "al menos 10"},
      {"ana", "ñandúñandú", ""},  // ten characters, twelve bytes: long enough
      {"anastasia1", "anastasia1", "el nombre"},
      {"ana2", std::string(257, 'x'), "256"},
  };
  for (const Case& c : kCases) {
    const Status e = Add(c.name, Role::kConsulta, c.password);
    if (c.said.empty()) {
      EXPECT_TRUE(e.ok()) << c.name << ": " << e.text;
    } else {
      EXPECT_FALSE(e.ok()) << c.name;
      EXPECT_NE(e.text.find(c.said), std::string::npos) << c.name << ": " << e.text;
    }
  }
  // jefa and the one accepted case, ana with her ten-character password, make 2; a refused case
  // that still left a row would raise the count.
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM TAVIR_ACCOUNTS"), "2");
}

TEST_P(Accounts, OnlyTheHashIsStoredNeverThePassword) {
  ASSERT_TRUE(Add("jefa", Role::kAdministrador, "Clave-Secreta-De-Jefa").ok());
  ASSERT_TRUE(ChangePassword(db().db(), kRoot, "jefa", "Otra-Clave-Secreta", LeastHashCost()).ok());
  const std::string hash = db().One("SELECT HASH FROM TAVIR_ACCOUNTS WHERE NAME = 'jefa'");
  // rfind from position 0 can match only at the very start, so a result of 0 means that the hash
  // begins with this tag.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_TRUE(PasswordMatches(hash, "Otra-Clave-Secreta"));
  EXPECT_FALSE(PasswordMatches(hash, "Clave-Secreta-De-Jefa"));
  // Nowhere in the database, in any table or the file's free pages.
  if (GetParam() == "sqlite") {
    // The asterisk stands outside the quotes, so the shell also adds the files whose names begin
    // with the database's, such as a journal that SQLite keeps beside it.
    const std::string file = CommandOutput("cat '" + db().uri() + "'*");
    EXPECT_EQ(file.find("Clave-Secreta"), std::string::npos);
    EXPECT_EQ(file.find("Otra-Clave"), std::string::npos);
  }
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM TAVIR_AUDIT WHERE DETAIL LIKE '%Clave%'"), "0");
}

TEST_P(Accounts, EachChangeRaisesTheEpochAndIsAudited) {
  ASSERT_TRUE(Add("jefa", Role::kAdministrador).ok());
  ASSERT_TRUE(Add("ana", Role::kPreparador).ok());
  const Actor jefa{"jefa", "10.0.0.9"};
  // The starting epoch is read, not assumed, so the checks below depend only on the steps:
  // password +1, role +2, deactivation +3.
  const std::int64_t first = Find("ana").epoch;
  ASSERT_TRUE(ChangePassword(db().db(), jefa, "ana", "clave-nueva-de-ana", LeastHashCost()).ok());
  EXPECT_EQ(Find("ana").epoch, first + 1);
  ASSERT_TRUE(ChangeRole(db().db(), jefa, "ana", Role::kAprobador).ok());
  EXPECT_EQ(Find("ana").epoch, first + 2);
  EXPECT_EQ(Find("ana").role, Role::kAprobador);
  EXPECT_FALSE(ChangeRole(db().db(), jefa, "ana", Role::kAprobador).ok());  // already
  ASSERT_TRUE(SetAccountActive(db().db(), jefa, "ana", false).ok());
  EXPECT_FALSE(Find("ana").active);
  EXPECT_EQ(Find("ana").epoch, first + 3);
  ASSERT_TRUE(SetAccountActive(db().db(), jefa, "ana", true).ok());
  EXPECT_FALSE(ChangeRole(db().db(), jefa, "nadie", Role::kConsulta).ok());
  // Six accepted changes give six rows; the two refused ones, a role already held and an unknown
  // name, leave none. Rows made through Add carry root, the others jefa and her address, and the
  // row of a password change has an empty DETAIL.
  EXPECT_EQ(db().Rows("SELECT PERSON, ACTION, ORIGIN, SUBJECT, DETAIL, RUN FROM TAVIR_AUDIT "
                      "ORDER BY ID"),
            (RowList{{"root", "cuenta-agregada", "root@prueba", "jefa", "rol administrador", "0"},
                     {"root", "cuenta-agregada", "root@prueba", "ana", "rol preparador", "0"},
                     {"jefa", "clave-cambiada", "10.0.0.9", "ana", "", "0"},
                     {"jefa", "rol-cambiado", "10.0.0.9", "ana", "preparador -> aprobador", "0"},
                     {"jefa", "cuenta-desactivada", "10.0.0.9", "ana", "", "0"},
                     {"jefa", "cuenta-activada", "10.0.0.9", "ana", "", "0"}}));
}

TEST_P(Accounts, TheLastActiveAdministratorStays) {
  ASSERT_TRUE(Add("jefa", Role::kAdministrador).ok());
  // jefa is the only administrator, so both ways of losing her are refused: another role here,
  // deactivation on the next line.
  EXPECT_FALSE(ChangeRole(db().db(), kRoot, "jefa", Role::kAprobador).ok());
  EXPECT_FALSE(SetAccountActive(db().db(), kRoot, "jefa", false).ok());
  ASSERT_TRUE(Add("luis", Role::kAdministrador).ok());
  EXPECT_TRUE(SetAccountActive(db().db(), kRoot, "luis", false).ok());
  // An inactive administrator does not count: jefa is still the last one.
  EXPECT_FALSE(ChangeRole(db().db(), kRoot, "jefa", Role::kConsulta).ok());
  ASSERT_TRUE(SetAccountActive(db().db(), kRoot, "luis", true).ok());
  // The same request that was refused two steps earlier now passes, because luis is active again
  // and remains as administrator.
  EXPECT_TRUE(ChangeRole(db().db(), kRoot, "jefa", Role::kConsulta).ok());
  EXPECT_EQ(db().Rows("SELECT NAME, ROLE, ACTIVE FROM TAVIR_ACCOUNTS ORDER BY NAME"),
            (RowList{{"jefa", "consulta", "1"}, {"luis", "administrador", "1"}}));
}

TAVIR_E2E_BACKENDS(Accounts);

}  // namespace
}  // namespace tavir::testing
