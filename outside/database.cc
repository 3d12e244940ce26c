// Picks the backend from the database's name and keeps passwords out of every shown name.
#include "outside/database.h"

#include <string>
#include <string_view>

#include "outside/backends.h"

namespace tavir {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool IsPostgresUri(std::string_view spec) {
  return StartsWith(spec, "postgresql://") || StartsWith(spec, "postgres://");
}

// The password of a URI's userinfo, or empty.
std::string UriPassword(std::string_view spec) {
  std::size_t start = spec.find("://");
  if (start == std::string_view::npos) return "";
  start += 3;
  std::size_t end = spec.find_first_of("?#", start);
  std::string_view rest =
      spec.substr(start, end == std::string_view::npos ? spec.npos : end - start);
  std::size_t at = rest.rfind('@');
  if (at == std::string_view::npos) return "";
  std::size_t colon = rest.substr(0, at).find(':');
  if (colon == std::string_view::npos) return "";
  return std::string(rest.substr(colon + 1, at - colon - 1));
}

}  // namespace

std::string RedactDatabaseSpec(const std::string& spec) {
  std::size_t scheme_end = spec.find("://");
  if (scheme_end == std::string::npos) return spec;
  std::size_t start = scheme_end + 3;
  std::size_t query = spec.find_first_of("?#", start);
  std::size_t authority_end = query == std::string::npos ? spec.size() : query;
  std::string out = spec.substr(0, start);

  // userinfo: the last '@' before the query, so a password holding '@' or '/' unescaped is still
  // cut off whole.
  std::string_view rest(spec.data() + start, authority_end - start);
  std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userinfo = rest.substr(0, at);
    std::size_t colon = userinfo.find(':');
    out += userinfo.substr(0, colon);
    out += rest.substr(at);
  } else {
    out += rest;
  }
  if (query == std::string::npos) return out;

  // Query parameters: every "password=..." pair goes.
  std::size_t fragment = spec.find('#', query);
  std::string tail = fragment == std::string::npos ? "" : spec.substr(fragment);
  if (spec[query] == '?') {
    std::string_view params(spec.data() + query + 1,
                            (fragment == std::string::npos ? spec.size() : fragment) - query - 1);
    std::string kept;
    while (true) {
      std::size_t amp = params.find('&');
      std::string_view pair = params.substr(0, amp);
      if (!StartsWith(pair, "password=") && pair != "password" && !pair.empty()) {
        if (!kept.empty()) kept += '&';
        kept += pair;
      }
      if (amp == std::string_view::npos) break;
      params.remove_prefix(amp + 1);
    }
    if (!kept.empty()) out += "?" + kept;
  }
  return out + tail;
}

std::unique_ptr<Database> OpenDatabase(const std::string& spec, bool create, std::string& error) {
  error.clear();
  if (IsPostgresUri(spec)) {
    std::unique_ptr<Database> db = OpenPostgres(spec, error);
    // The server's own message may quote the connection string; never let the password through.
    std::string password = UriPassword(spec);
    if (!password.empty()) {
      for (std::size_t pos; (pos = error.find(password)) != std::string::npos;)
        error.replace(pos, password.size(), "***");
    }
    return db;
  }
  std::string path = StartsWith(spec, "sqlite:") ? spec.substr(7) : spec;
  return OpenSqlite(path, create, error);
}

}  // namespace tavir
