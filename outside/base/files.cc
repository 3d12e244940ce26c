/*
 * Wraps POSIX calls and std::filesystem so that failures come back as values: a Status with a
 * message, an empty string, false or nullopt. The process-wide mask from ApplyFileModeMask narrows
 * the modes that the two writers ask for, so it has to be set before the first file is created.
 * Both writers open the file in their own way, then hand the descriptor to one helper that writes
 * and closes it. CanWriteFile and CanWriteFolder only ask about permissions and change nothing on
 * disk, so a later write can still fail.
 */
#include "outside/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tavir {

// The private mask goes in first, so an unset, empty or refused TAVIR_UMASK leaves it in force.
// With 027, a file asked for as 0666 gets 0640 and a folder asked for as 0777 gets 0750.
Status ApplyFileModeMask() {
  ::umask(077);
  const char* asked = std::getenv("TAVIR_UMASK");
  if (asked == nullptr || *asked == '\0') return Status::Ok();
  const std::string text = asked;
  // At most four octal digits, so std::stoi cannot overflow or throw; the 0777 applied later drops
  // a leading special bit, and 1027 acts as 027.
  const bool octal = text.size() <= 4 && text.find_first_not_of("01234567") == std::string::npos;
  if (!octal) {
    return Status::Failure("TAVIR_UMASK no es una máscara octal (por ejemplo 027): " + text +
                           "; los archivos nuevos quedan solo para su dueño");
  }
  ::umask(static_cast<mode_t>(std::stoi(text, nullptr, 8)) & 0777);
  return Status::Ok();
}

std::string MakePrivateTempDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  // The size test keeps a TMPDIR of "/" from becoming empty.
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/" + (prefix.empty() ? "tavir" : prefix) + "-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer ending in a zero byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp creates the folder with mode 0700, so nobody else can read the report's pages.
  if (mkdtemp(buf.data()) == nullptr) return "";
  return std::string(buf.data());
}

std::string PerUserTempDir(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string dir = base + "/" + name + "-" + std::to_string(::getuid());
  // An existing entry is not yet a failure: the checks below decide whether it can be reused.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat info {};
  // lstat does not follow a symbolic link, so a link planted under this name fails S_ISDIR even
  // when it points to a folder. Any group or other permission bit also refuses the folder.
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0) {
    return "";
  }
  return dir;
}

void RemoveFilesLike(const std::string& dir, std::string_view prefix, std::string_view suffix) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // The length test keeps prefix and suffix from sharing characters: "abc" does not match prefix
    // "ab" with suffix "bc", since 3 is less than 4.
    if (file.size() >= prefix.size() + suffix.size() && file.starts_with(prefix) &&
        file.ends_with(suffix)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::uintmax_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Checked before appending, so the text never grows past the limit; a file of exactly `limit`
    // bytes is still accepted.
    if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

Status MakeFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    return Status::Failure("cannot create the folder " + dir + ": " + ec.message());
  }
  return Status::Ok();
}

void RemoveTree(const std::string& path) {
  // The interrupt watcher calls this repeatedly while writers may still be adding files, so a
  // partial removal is no error here.
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::optional<std::uintmax_t> FileSize(const std::string& path) {
  // Asked without opening the file: the export asks it of every page image.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::access(path.c_str(), R_OK) != 0) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

namespace {

// Writes `bytes` into the descriptor and closes it; false when not all of them got there.
bool WriteAndClose(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes; the next round goes on from `done`.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // close comes first in the test so that the descriptor is released even after a short write, and
  // its own error counts as a failed write.
  return ::close(fd) == 0 && done == bytes.size();
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  return WriteAndClose(fd, bytes);
}

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  // O_EXCL makes the check for a taken name and the creation one step. The unlink below is reached
  // only when this call created the file, so it cannot remove someone else's.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (WriteAndClose(fd, bytes)) return true;
  ::unlink(path.c_str());
  return false;
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  // A file copied onto itself is already done.
  if (std::filesystem::equivalent(from, to, ec)) return true;
  ec.clear();
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

bool LinkOrCopyFile(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno == EEXIST) {
    // The target exists: it may be the source itself, else it is replaced.
    std::error_code ec;
    // Without this test, unlinking the target when both paths are the same name would destroy the
    // source.
    if (std::filesystem::equivalent(from, to, ec)) return true;
    if (::unlink(to.c_str()) == 0 && ::link(from.c_str(), to.c_str()) == 0) return true;
  }
  // Another file system, or one without hard links: a copy.
  return CopyFile(from, to);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {
  }, y{};
  const bool has_a = ::stat(a.c_str(), &x) == 0, has_b = ::stat(b.c_str(), &y) == 0;
  // An inode number is unique only within its device, so both must agree.
  if (has_a && has_b) return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
  if (has_a != has_b) return false;
  std::error_code e1, e2;
  // Works for paths that do not exist yet: the existing leading part is resolved and the rest is
  // cleaned as text.
  const auto p = std::filesystem::weakly_canonical(a, e1);
  const auto q = std::filesystem::weakly_canonical(b, e2);
  return !e1 && !e2 && p == q;
}

namespace {

// The folder a file of `path` goes into ("." for a bare name).
std::filesystem::path FolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

Status CannotWriteIn(const std::filesystem::path& folder, int error) {
  return Status::Failure("no se puede escribir en la carpeta " + folder.string() + " (" +
                         std::strerror(error) + "); elija otra carpeta o pida permiso");
}

}  // namespace

Status CanWriteFile(const std::string& path, const std::string& what) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = FolderOf(path);
  const fs::file_status folder_status = fs::status(folder, ec);
  if (!fs::exists(folder_status)) {
    return Status::Failure("no existe la carpeta " + folder.string() + ", donde va " + what + " " +
                           path + "; créela o elija otra");
  }
  if (!fs::is_directory(folder_status)) {
    return Status::Failure(folder.string() + " no es una carpeta: " + what + " " + path +
                           " no se puede escribir allí");
  }
  const fs::file_status file_status = fs::status(path, ec);
  if (fs::is_directory(file_status)) {
    return Status::Failure(path + " es una carpeta; nombre " + what + " que se escribe");
  }
  if (fs::exists(file_status)) {
    // An existing file is judged by its own permission alone, since overwriting it in place adds
    // no entry to the folder.
    if (::access(path.c_str(), W_OK) != 0) {
      return Status::Failure("no se puede escribir " + what + " " + path + " (" +
                             std::strerror(errno) + "); elija otro nombre o pida permiso");
    }
    return Status::Ok();
  }
  // Adding an entry to a folder takes both write and search permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return CannotWriteIn(folder, errno);
  return Status::Ok();
}

Status CanWriteFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Made absolute so that the climb from a relative path passes through the current folder. For
  // /a/b/c where only /a exists, it stops at /a; the root is its own parent, which ends the loop.
  fs::path folder = fs::absolute(dir, ec);
  if (ec) folder = dir;
  // The folder itself, or the nearest one above it that exists (where the rest would be made).
  while (!fs::exists(folder, ec) && folder.has_parent_path() && folder.parent_path() != folder) {
    folder = folder.parent_path();
  }
  if (!fs::is_directory(folder, ec)) {
    return Status::Failure(folder.string() + " no es una carpeta: la carpeta " + dir +
                           " no se puede crear allí");
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return CannotWriteIn(folder, errno);
  return Status::Ok();
}

}  // namespace tavir
