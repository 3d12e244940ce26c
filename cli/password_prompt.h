// A new password, read without showing it: at a terminal it is asked twice with the echo off;
// otherwise one line of standard input is the password (for scripts, which must never put a
// password on a command line, where every user's process list would show it).
#pragma once

#include <ostream>
#include <string>

namespace tavir {

// The password; false (said on `err`) when none was given or the two did not agree.
bool ReadNewPassword(const std::string& account, std::ostream& err, std::string& password);

}  // namespace tavir
