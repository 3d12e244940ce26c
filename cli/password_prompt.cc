/*
 * Reads a new password into the caller's string, through two hidden prompts at a terminal or from
 * one line of standard input otherwise. Prompts and refusals go to `err`, and each false return
 * first passes what was read to WipeSecret.
 */
#include "cli/password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "outside/sign_in/password_hash.h"

namespace tavir {
namespace {

// One line from the terminal with its echo off; the echo comes back whatever happens.
bool ReadHidden(const std::string& prompt, std::ostream& err, std::string& line) {
  err << prompt << std::flush;
  termios before{};
  const bool terminal = tcgetattr(STDIN_FILENO, &before) == 0;
  if (terminal) {
    // The change is made on a copy, so `before` still holds the settings to put back.
    termios hidden = before;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    (void)tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  }
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) (void)tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
  // With the echo off, the Enter key does not move the cursor to a new line.
  err << '\n';
  return read;
}

}  // namespace

bool ReadNewPassword(const std::string& account, std::ostream& err, std::string& password) {
  password.clear();
  if (isatty(STDIN_FILENO) != 1) {
    if (!std::getline(std::cin, password) || password.empty()) {
      err << "Falta la clave de la cuenta " << account
          << ": sin terminal, se lee una línea de la entrada estándar\n";
      WipeSecret(password);
      return false;
    }
    // getline removes only '\n', so a line ending in "\r\n" would leave '\r' in the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
  }
  std::string again;
  if (!ReadHidden("Clave nueva de " + account + ": ", err, password) ||
      !ReadHidden("Repítala: ", err, again)) {
    WipeSecret(password);
    WipeSecret(again);
    err << "No se dio la clave\n";
    return false;
  }
  const bool same = password == again;
  WipeSecret(again);
  if (!same) {
    WipeSecret(password);
    err << "Las dos claves no coinciden: nada cambió\n";
    return false;
  }
  return true;
}

}  // namespace tavir
