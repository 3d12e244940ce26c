// The period locks of a SQLite database, on a lock file of their own beside it ("DB-tavir-lock").
// A lock is a one-byte open-file-description lock of that file, at an offset given by the period
// key's hash: it belongs to this object's descriptor, so two connections of one process exclude
// each other too, and it ends when the object goes or its process dies, leaving nothing held.
//
// The locks are never taken on the database file itself: on Linux, closing any descriptor of a
// file drops every POSIX lock the process holds on it, SQLite's own included, and a process with
// several connections (the web server) would then lose the locks of the ones still open. Other
// processes would take the file for unused and copy its WAL away under them.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tavir {

class PeriodLockFile {
 public:
  // `database_path`: the database file; the lock file is that path with "-tavir-lock" added.
  explicit PeriodLockFile(std::string database_path);
  ~PeriodLockFile();
  PeriodLockFile(const PeriodLockFile&) = delete;
  PeriodLockFile& operator=(const PeriodLockFile&) = delete;

  // Takes the lock of `key` for as long as this object lives; true when it is held (again, for a
  // key already held). False when another holder has it. Never waits. Where the lock file can be
  // neither created nor opened for writing (a folder or database this user may only read), the
  // lock is taken shared on a file opened for reading, or not at all when there is no file: such
  // a run writes nothing, and is then refused as unwritable, not as a busy period.
  bool TryLock(std::string_view key);

  // The lock file's path for `database_path`.
  static std::string PathFor(const std::string& database_path);

 private:
  bool Open();

  std::string path_;
  std::string database_;
  int fd_ = -1;
  bool shared_ = false;   // fd_ is open for reading only
  bool no_file_ = false;  // no lock file can be had: locks are not taken
  std::set<std::string> held_;
};

}  // namespace tavir
