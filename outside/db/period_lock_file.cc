#include "outside/db/period_lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tavir {
namespace {

// A lock is one byte at its key's hash modulo kSlots: two periods sharing a slot would exclude
// each other, a 1 in 2^40 chance.
constexpr std::uint64_t kSlots = std::uint64_t{1} << 40;

// 64-bit FNV-1a: a stable number for a period key, the same in every process.
std::uint64_t HashKey(std::string_view key) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

PeriodLockFile::PeriodLockFile(std::string database_path)
    : path_(PathFor(database_path)), database_(std::move(database_path)) {}

PeriodLockFile::~PeriodLockFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string PeriodLockFile::PathFor(const std::string& database_path) {
  return database_path + "-tavir-lock";
}

// The lock file takes the database file's permissions and, when root creates it, its owner, as
// SQLite does for the WAL and shared-memory files: whoever may use the database may lock it.
bool PeriodLockFile::Open() {
  struct stat db {};
  const bool have_db = ::stat(database_.c_str(), &db) == 0;
  const mode_t mode = have_db ? (db.st_mode & 0666) : 0600;
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd_ >= 0) {
    // Created here: the mode as asked (not narrowed by the umask) and the database's owner.
    const bool root = have_db && ::geteuid() == 0;
    if (::fchmod(fd_, mode) != 0 || (root && ::fchown(fd_, db.st_uid, db.st_gid) != 0)) {
      // Left as created: others open it for reading and lock it shared, refusing nothing wrongly.
    }
    return true;
  }
  if (errno == EEXIST) fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ >= 0) return true;
  if (errno == EACCES || errno == EROFS || errno == EPERM) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ >= 0) {
      shared_ = true;
      return true;
    }
    if (errno == ENOENT || errno == EACCES) {
      no_file_ = true;
      return true;
    }
  }
  return false;
}

bool PeriodLockFile::TryLock(std::string_view key) {
  std::string name(key);
  if (held_.count(name)) return true;
  if (fd_ < 0 && !no_file_ && !Open()) return false;
  if (no_file_) {
    held_.insert(std::move(name));
    return true;
  }
  struct flock lock {};
  lock.l_type = shared_ ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(HashKey(key) % kSlots);
  lock.l_len = 1;
  if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) return false;
  held_.insert(std::move(name));
  return true;
}

}  // namespace tavir
