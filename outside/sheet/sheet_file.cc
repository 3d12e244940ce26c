/*
 * Replaces a file by way of a temporary one: mkstemp reserves a name in the target's folder, the
 * caller's function fills it, and rename puts it in place.
 */
#include "outside/sheet/sheet_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tavir::sheet {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Status ReplaceFile(const std::string& path,
                   const std::function<Status(const std::string& temporary)>& write) {
  if (path.empty()) return Status::Failure("Falta el nombre del archivo");
  // The target's own folder, since rename cannot move a file across file systems.
  std::string pattern = FolderOf(path) + "/.tavir-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkstemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
  name.push_back('\0');
  // mkstemp creates the file with mode 0600.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    return Status::Failure("No se puede crear el archivo " + path + ": " + std::strerror(errno));
  }
  ::close(fd);
  const std::string temporary(name.data());
  Status written = write(temporary);
  if (written.ok() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    written =
        Status::Failure("No se puede escribir el archivo " + path + ": " + std::strerror(errno));
  }
  // Covers a failed write and a failed rename alike; after a successful rename the temporary name
  // is gone.
  if (!written.ok()) ::unlink(temporary.c_str());
  return written;
}

}  // namespace tavir::sheet
