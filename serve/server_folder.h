// The private folder of a `tavir serve` (TMPDIR/tavir-serve-XXXXXX, mode 0700): the runs'
// reports, page images and exports. The folder holds a mark naming the server that made it (its
// process, told apart from a later one of the same number), so that a server that starts can
// remove the folders that servers of this user left behind when they were killed, and only
// those: a folder without the mark, of another user, or of a server still running stays.
#pragma once

#include <string>

namespace tavir {

// Makes this server's folder with its mark. Empty when it cannot be made.
std::string MakeServerFolder();
// Removes the folders of servers of this user that no longer run; how many were removed.
int RemoveLeftServerFolders();

}  // namespace tavir
