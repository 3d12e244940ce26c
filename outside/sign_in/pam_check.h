// Sign-in through the machine's PAM stack: a name and a password checked by the PAM service that
// the installer set up (/etc/pam.d/tavir, which includes the system's common-auth and
// common-account), so that people sign in with their system or directory accounts. The check is
// the service's authentication and then its account management (an expired or locked account is
// refused). The password is handed to PAM's conversation only; nothing else sees or keeps it.
#pragma once

#include <string>
#include <string_view>

#include "outside/base/status.h"

namespace tavir {

// The PAM service TAVIR's package installs.
inline constexpr char kPamService[] = "tavir";

struct PamRequest {
  std::string service = kPamService;
  // A folder of PAM service files read instead of the system's (a test's own); empty: the
  // system's.
  std::string config_dir;
  std::string name;
  std::string address;  // the client's address, handed to PAM as the remote host (PAM_RHOST)
};

// The code of a refusal that is not about the person's name or password: PAM itself could not be
// used (a missing or broken service file).
inline constexpr int kPamUnusable = -2;

// Ok when PAM accepts `password` for the request's name and the account may sign in now. A
// refusal says, in Spanish, whether the name or password was wrong, the account may not sign in,
// or PAM itself could not be used (a missing service file), with PAM's own words after it.
Status PamSignIn(const PamRequest& request, std::string_view password);

}  // namespace tavir
