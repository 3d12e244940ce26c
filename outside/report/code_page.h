// Internal to the report engine (outside/report/).
// The Windows-1252 code page of the metafiles and of the PDF's
// embedded fonts: UTF-8 texts converted to it, and the Unicode character of each of its codes.
#pragma once

#include <string>
#include <string_view>

namespace tavir::report {

// UTF-8 text in Windows-1252; characters it lacks (and malformed UTF-8) become "?".
std::string Utf8ToCp1252(const std::string& utf8);
// The same into `out` (replacing its contents), so that a writer reuses one buffer.
void Utf8ToCp1252(std::string_view utf8, std::string& out);
// The Unicode character of a Windows-1252 code; 0 for the five codes the code page leaves unused.
char32_t Cp1252Char(unsigned char code);

}  // namespace tavir::report
