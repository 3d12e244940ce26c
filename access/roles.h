// The roles of the people who use TAVIR and what each may do. consulta reads (the journal, the
// printed lines, explanations, comparisons, downloads and reprints, the audit trail); preparador
// also runs periods and dry runs; aprobador also approves, rejects and reverts runs; administrador
// reads as consulta does and manages people and settings, and runs nothing: the one who prepares
// a payroll, the one who approves it and the one who gives out the rights stay apart. Every check
// of a right, on the page's server or on the command line, asks RoleMay.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavir {

enum class Role { kConsulta, kPreparador, kAprobador, kAdministrador };

// What a person may ask for.
enum class Right {
  kRead,            // the journal, lines, explain, diff, downloads, reprints
  kReadAudit,       // the audit trail
  kDryRun,          // a run that writes nothing
  kRun,             // a run of a period
  kApprove,         // approve or reject a run pending approval
  kRevert,          // take a run's novelties back
  kManagePeople,    // add accounts, change their password, role or state
  kChangeSettings,  // the database's settings (approval)
};

// The role's name as stored and typed ("preparador").
std::string RoleName(Role role);
// The role a name stands for (case and blanks around ignored); none for an unknown name.
std::optional<Role> RoleNamed(std::string_view name);
// Every role's name, in the order above.
std::vector<std::string> RoleNames();

// Whether a person of `role` may do `right`.
bool RoleMay(Role role, Right right);

// What the right is, for a refusal: "correr un período".
std::string RightWords(Right right);
// The refusal said to a person of `role` who asked for `right`:
// "El rol consulta no permite correr un período".
std::string RoleRefusal(Role role, Right right);

}  // namespace tavir
