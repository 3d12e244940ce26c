// What each role may do: consulta reads, preparador also runs, aprobador also approves and
// reverts, administrador reads and manages people and settings but runs and approves nothing.
#include "access/roles.h"

#include <gtest/gtest.h>

namespace tavir {
namespace {

TEST(Roles, EachRoleHasItsRights) {
  struct Case {
    Right right;
    bool consulta, preparador, aprobador, administrador;
  };
  // The expected answers are written out by hand and not derived from a ranking of roles, since
  // administrador lacks rights that preparador has, such as kRun. A new right is not tested until
  // it gets a row here.
  const Case kCases[] = {
      {Right::kRead, true, true, true, true},
      {Right::kReadAudit, true, true, true, true},
      {Right::kDryRun, false, true, true, false},
      {Right::kRun, false, true, true, false},
      {Right::kApprove, false, false, true, false},
      {Right::kRevert, false, false, true, false},
      {Right::kManagePeople, false, false, false, true},
      {Right::kChangeSettings, false, false, false, true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RoleMay(Role::kConsulta, c.right), c.consulta) << RightWords(c.right);
    EXPECT_EQ(RoleMay(Role::kPreparador, c.right), c.preparador) << RightWords(c.right);
    EXPECT_EQ(RoleMay(Role::kAprobador, c.right), c.aprobador) << RightWords(c.right);
    EXPECT_EQ(RoleMay(Role::kAdministrador, c.right), c.administrador) << RightWords(c.right);
  }
}

TEST(Roles, NamesReadBackAndUnknownNamesAreNone) {
  // Walks the list of names itself, so a role added to it is checked too; the assert protects the
  // dereference on the line after it.
  for (const std::string& name : RoleNames()) {
    ASSERT_TRUE(RoleNamed(name).has_value()) << name;
    EXPECT_EQ(RoleName(*RoleNamed(name)), name);
  }
  // Surrounding blanks and capitals do not matter, but the whole word must match: "aprobadora"
  // below is no role.
  EXPECT_EQ(RoleNamed("  Aprobador "), Role::kAprobador);
  for (const char* unknown : {"", "root", "admin", "aprobadora"}) {
    EXPECT_FALSE(RoleNamed(unknown).has_value()) << unknown;
  }
  EXPECT_EQ(RoleRefusal(Role::kConsulta, Right::kRun),
            "El rol consulta no permite correr un período");
}

}  // namespace
}  // namespace tavir
