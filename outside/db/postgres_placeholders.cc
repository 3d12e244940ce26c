/*
 * Rewrites `?` placeholders as $1, $2 and so on in one pass over the statement, copying everything
 * else unchanged. The main loop picks a branch by the character at i; quoted text goes through
 * copy_quoted, which shares i and the output with it. Comments are copied without looking for
 * placeholders, so a `?` in one takes no number.
 */
#include "outside/db/postgres_placeholders.h"

#include <cctype>

namespace tavir::pg {

std::string NumberPlaceholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int n = 0;
  size_t i = 0;
  auto copy_quoted = [&](char quote, bool backslash_escapes) {
    out += sql[i++];
    while (i < sql.size()) {
      char c = sql[i];
      out += c;
      ++i;
      // In E'it\'s ?' the backslash takes the next quote along, so the literal stays open and its
      // `?` is kept.
      if (backslash_escapes && c == '\\' && i < sql.size()) {
        out += sql[i++];
      } else if (c == quote) {
        // A doubled quote stands for itself and keeps the literal open.
        if (i < sql.size() && sql[i] == quote) {
          out += sql[i++];
        } else {
          return;
        }
      }
    }
  };
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'') {
      // E'...' strings take backslash escapes; the E must not end a longer word.
      bool escape =
          i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
          (i < 2 || !(std::isalnum(static_cast<unsigned char>(sql[i - 2])) || sql[i - 2] == '_'));
      copy_quoted('\'', escape);
    } else if (c == '"') {
      copy_quoted('"', false);
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') out += sql[i++];
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      end = end == std::string_view::npos ? sql.size() : end + 2;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '?') {
      out += '$';
      out += std::to_string(++n);
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace tavir::pg
