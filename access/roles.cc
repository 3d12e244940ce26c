/*
 * Maps roles to and from their names and decides which role may do what. RoleMay is the single
 * table of rights, and RoleRefusal joins RoleName and RightWords into the message for a denied
 * one. Nothing here keeps state, so calls may come in any order.
 */
#include "access/roles.h"

#include <array>
#include <cctype>

namespace tavir {
namespace {

// The order must follow enum Role: RoleName uses the role as an index and RoleNamed casts the
// index back. "aprobador" is at index 2, the value of Role::kAprobador.
constexpr std::array<const char*, 4> kNames = {"consulta", "preparador", "aprobador",
                                               "administrador"};

// The name with blanks around dropped and ASCII letters in lower case.
std::string Normalized(std::string_view name) {
  // The cast matters: std::isspace is undefined for negative values, which bytes of accented
  // letters are where char is signed.
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) {
    name.remove_prefix(1);
  }
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) {
    name.remove_suffix(1);
  }
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string RoleName(Role role) { return kNames[static_cast<int>(role)]; }

std::optional<Role> RoleNamed(std::string_view name) {
  const std::string wanted = Normalized(name);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (wanted == kNames[i]) return static_cast<Role>(i);
  }
  return std::nullopt;
}

std::vector<std::string> RoleNames() { return {kNames.begin(), kNames.end()}; }

bool RoleMay(Role role, Right right) {
  switch (right) {
    case Right::kRead:
    case Right::kReadAudit:
      return true;
    case Right::kDryRun:
    case Right::kRun:
      return role == Role::kPreparador || role == Role::kAprobador;
    case Right::kApprove:
    case Right::kRevert:
      return role == Role::kAprobador;
    case Right::kManagePeople:
    case Right::kChangeSettings:
      return role == Role::kAdministrador;
  }
  // Reached only by a value outside the enum, which is denied. With no default case, compilers can
  // warn when a new Right is not handled.
  return false;
}

std::string RightWords(Right right) {
  switch (right) {
    case Right::kRead:
      return "consultar las corridas";
    case Right::kReadAudit:
      return "consultar el registro de auditoría";
    case Right::kDryRun:
      return "hacer corridas de prueba";
    case Right::kRun:
      return "correr un período";
    case Right::kApprove:
      return "aprobar o rechazar corridas";
    case Right::kRevert:
      return "revertir corridas";
    case Right::kManagePeople:
      return "administrar las cuentas";
    case Right::kChangeSettings:
      return "cambiar los ajustes";
  }
  return "";
}

std::string RoleRefusal(Role role, Right right) {
  return "El rol " + RoleName(role) + " no permite " + RightWords(right);
}

}  // namespace tavir
