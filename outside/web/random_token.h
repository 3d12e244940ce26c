// Secrets for the web server: random texts from the kernel's random source, as hexadecimal
// digits, and their comparison in a time that does not depend on where they differ.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavir::web {

// `bytes` random bytes as 2 * bytes hexadecimal digits; empty when the random source fails.
std::string RandomHex(std::size_t bytes);
// True when the texts are equal; the time taken depends only on their lengths.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace tavir::web
