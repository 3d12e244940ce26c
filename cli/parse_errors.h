// The command line's parse errors in Spanish: CLI11's English messages turned into one Spanish
// line each, the option names taken from the English text.
#pragma once

#include <string>

namespace CLI {
class ParseError;
}

namespace tavir {

// first_word: the command line's first argument when it is not an option (a subcommand's place).
std::string SpanishParseError(const CLI::ParseError& e, const std::string& first_word);

}  // namespace tavir
