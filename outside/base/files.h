// Named files: a private temporary folder, writing, copying, size and removal, as the run needs
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "outside/base/status.h"

namespace tavir {

// Sets the mask of the modes of new files and folders for the whole process: owner only (files
// 0600, folders 0700), since what TAVIR writes holds payroll data; the environment variable
// TAVIR_UMASK (an octal mask such as 027 or 022) asks for another. A TAVIR_UMASK that is not
// such a mask keeps the private one and is refused with a message.
Status ApplyFileModeMask();
// Creates a fresh folder only the user can reach (mkdtemp under TMPDIR). Empty on failure.
std::string MakePrivateTempDir(const std::string& prefix);
// The folder TMPDIR/NAME-UID of this user, reused from run to run: created with mode 0700 when
// missing. Empty when it cannot be created, or when what is there is not a folder of this user
// that only this user can reach (another user could otherwise read or plant its files).
std::string PerUserTempDir(const std::string& name);
// Removes the files of `dir` whose names start with `prefix` and end with `suffix`.
void RemoveFilesLike(const std::string& dir, std::string_view prefix, std::string_view suffix);
// Creates `dir` and its parents when missing; a failure names the folder and why.
Status MakeFolder(const std::string& dir);
// Whether a file could be written at `path` now, asked before the work that writes it: its folder
// exists and takes files, and `path` is not a folder, nor a file this user cannot write. A
// failure says which and what to do; `what` names the file ("el archivo", "el metarchivo").
Status CanWriteFile(const std::string& path, const std::string& what = "el archivo");
// Whether `dir` is a folder this user can write in, or could be created: the nearest folder
// above it that exists takes new folders. A failure says which and what to do.
Status CanWriteFolder(const std::string& dir);
// Removes a folder and everything in it; errors are ignored.
void RemoveTree(const std::string& path);
// Size in bytes, or nullopt when the file cannot be opened for reading.
std::optional<std::uintmax_t> FileSize(const std::string& path);
// The whole file, or nullopt when it cannot be read or is larger than `limit` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::uintmax_t limit);
// Creates or replaces the file with `bytes` in one write. False when it cannot be written whole.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
// Creates the file with `bytes` where no file of that name exists. False, leaving nothing of it,
// when the name is taken or the file cannot be created or written whole.
bool WriteNewFile(const std::string& path, std::string_view bytes);
// Copies a file, replacing the target. False on failure.
bool CopyFile(const std::string& from, const std::string& to);
// Gives `to` the contents of `from`, replacing the target: a second name of the same file where
// both are on one file system, else a copy. Only for a source that is not written again (a
// finished page image), since the two names then share their data. False on failure.
bool LinkOrCopyFile(const std::string& from, const std::string& to);
// Whether two paths name one file: the same file when both exist (hard and symbolic links too),
// else the same path once made absolute and cleaned of "." and "..".
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tavir
