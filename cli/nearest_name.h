// The name a mistyped word was most likely meant to be, for messages that suggest it: "--dryrun"
// is nearest to "--dry-run", "corrdia" to "corrida". Compared by characters (not bytes) and
// ignoring case; a word that starts a name (of three characters or more) counts as near it.
#pragma once

#include <string>
#include <vector>

namespace tavir {

// The candidate nearest to `word`, or empty when none is near enough to be meant (at most one
// edit for words of up to four characters, at most two for longer ones).
std::string NearestName(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace tavir
