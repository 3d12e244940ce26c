/*
 * Hands a text to the first clipboard program that works and otherwise saves it to a temporary
 * file. A program is tried when its display variable is set and it is on the path; one that fails
 * to start or exits non-zero gives way to the next. The result is a Spanish phrase for the user,
 * also when the file cannot be written.
 */
#include "outside/desk/clipboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "outside/base/process.h"

namespace tavir {

namespace {

bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// Writes the text to a fresh file only the user can read (mkstemps creates it with mode 0600).
std::string WriteToTempFile(const std::string& text) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/tavir-clipboard-XXXXXX.sql";
  // mkstemps replaces the X's in place, so it needs a writable, null-terminated copy; 4 is the
  // length of ".sql".
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemps(name.data(), 4);
  if (fd < 0) return "";
  std::size_t sent = 0;
  bool ok = true;
  while (sent < text.size()) {
    ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n <= 0) {
      ok = false;
      break;
    }
    sent += static_cast<std::size_t>(n);
  }
  // close can report a late write error, so it counts as a failure too and the incomplete file is
  // removed.
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlink(name.data());
    return "";
  }
  return std::string(name.data());
}

}  // namespace

std::string PutOnClipboard(const std::string& text) {
  struct Tool {
    const char* env;
    std::vector<std::string> args;
  };
  const std::vector<Tool> tools = {
      {"WAYLAND_DISPLAY", {"wl-copy"}},
      {"DISPLAY", {"xclip", "-selection", "clipboard"}},
      {"DISPLAY", {"xsel", "--clipboard", "--input"}},
  };
  for (const auto& tool : tools) {
    if (!HasEnv(tool.env) || !OnPath(tool.args[0])) continue;
    ProcessResult r = RunProgram(tool.args, text);
    if (r.started && r.exit_status == 0) return "la sentencia se copio al portapapeles";
  }
  std::string path = WriteToTempFile(text);
  if (path.empty())
    return "la sentencia no se pudo guardar (no hay portapapeles ni carpeta temporal)";
  return "la sentencia se escribio en " + path;
}

}  // namespace tavir
