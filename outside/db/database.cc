// Picks the backend from the database's name and keeps passwords out of every shown name.
#include "outside/db/database.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "outside/base/files.h"
#include "outside/db/open_errors.h"
#include "outside/db/postgres_database.h"
#include "outside/db/sqlite_database.h"

namespace tavir {
namespace {

// substr stops at the end of s, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool IsPostgresUri(std::string_view target) {
  return StartsWith(target, "postgresql://") || StartsWith(target, "postgres://");
}

// The password of a URI's userinfo, or empty.
std::string UriPassword(std::string_view target) {
  std::size_t start = target.find("://");
  if (start == std::string_view::npos) return "";
  start += 3;
  std::size_t end = target.find_first_of("?#", start);
  std::string_view rest =
      target.substr(start, end == std::string_view::npos ? target.npos : end - start);
  // The last '@' and the first ':' bound the password, so one holding either sign comes out whole:
  // "u:a:b@c@h" gives "a:b@c".
  std::size_t at = rest.rfind('@');
  // Without userinfo a ':' may belong to a port, as in "h:5432", and must not be taken for the
  // start of a password.
  if (at == std::string_view::npos) return "";
  std::size_t colon = rest.substr(0, at).find(':');
  if (colon == std::string_view::npos) return "";
  return std::string(rest.substr(colon + 1, at - colon - 1));
}

}  // namespace

// Rebuilds the name from the parts that may be shown. After the scheme,
// "u:p@h/db?password=p&a=1#f" becomes "u@h/db?a=1#f".
std::string RedactDatabaseSpec(const std::string& target) {
  std::size_t scheme_end = target.find("://");
  if (scheme_end == std::string::npos) return target;
  std::size_t start = scheme_end + 3;
  std::size_t query = target.find_first_of("?#", start);
  std::size_t authority_end = query == std::string::npos ? target.size() : query;
  std::string out = target.substr(0, start);

  // userinfo: the last '@' before the query, so a password holding '@' or '/' unescaped is still
  // cut off whole.
  std::string_view rest(target.data() + start, authority_end - start);
  std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userinfo = rest.substr(0, at);
    std::size_t colon = userinfo.find(':');
    // With no ':' the position is npos, and substr then keeps the whole user name.
    out += userinfo.substr(0, colon);
    out += rest.substr(at);
  } else {
    out += rest;
  }
  if (query == std::string::npos) return out;

  // Query parameters: every "password=..." pair goes.
  std::size_t fragment = target.find('#', query);
  std::string tail = fragment == std::string::npos ? "" : target.substr(fragment);
  // When '#' comes first there are no parameters, and tail already holds all that is left.
  if (target[query] == '?') {
    std::string_view params(target.data() + query + 1,
                            (fragment == std::string::npos ? target.size() : fragment) - query - 1);
    std::string kept;
    while (true) {
      std::size_t amp = params.find('&');
      std::string_view pair = params.substr(0, amp);
      // Empty pairs go too, so no stray '&' remains: "a=1&&password=p&b=2" becomes "a=1&b=2".
      if (!StartsWith(pair, "password=") && pair != "password" && !pair.empty()) {
        if (!kept.empty()) kept += '&';
        kept += pair;
      }
      // Tested only after the pair was handled, because the last pair has no '&' behind it.
      if (amp == std::string_view::npos) break;
      params.remove_prefix(amp + 1);
    }
    if (!kept.empty()) out += "?" + kept;
  }
  return out + tail;
}

// Runs the queries one after another through QuerySmall. A refusal does not end the loop, so rows
// and statuses keep one entry per query, at the query's own index.
void Database::QueryBatch(std::span<const QueryText> queries,
                          std::vector<std::unique_ptr<Cursor>>& rows,
                          std::vector<Status>& statuses) {
  rows.clear();
  statuses.clear();
  for (const QueryText& q : queries) {
    // The empty slot comes first, as QuerySmall fills it in place through rows.back().
    rows.emplace_back();
    statuses.push_back(QuerySmall(q.sql, q.params, rows.back()));
  }
}

std::unique_ptr<Database> OpenDatabase(const std::string& target, bool create, Status& status) {
  status = Status::Ok();
  if (IsPostgresUri(target)) {
    std::unique_ptr<Database> db = OpenPostgres(target, status);
    // A reference into the caller's status: masking and explaining below change the text the
    // caller gets.
    std::string& error = status.text;
    // The server's own message may quote the connection string; never let the password through.
    std::string password = UriPassword(target);
    if (!password.empty()) {
      for (std::size_t pos; (pos = error.find(password)) != std::string::npos;)
        error.replace(pos, password.size(), "***");
    }
    // Comes after the masking, so the explanation is made from text already masked.
    if (!db) error = ExplainOpenError(error);
    return db;
  }
  // The prefix "sqlite:" is 7 characters long: "sqlite:pay.db" opens "pay.db", as does the bare
  // path.
  std::string path = StartsWith(target, "sqlite:") ? target.substr(7) : target;
  std::unique_ptr<Database> db = OpenSqlite(path, create, status);
  if (!db) status.text = ExplainOpenError(status.text);
  return db;
}

bool OwnsFile(const Database& db, const std::string& path) {
  for (const std::string& own : db.OwnFiles()) {
    if (SameFile(path, own)) return true;
  }
  return false;
}

bool OwnsFileLike(const Database& db, const std::string& dir, std::string_view prefix,
                  std::string_view suffix) {
  for (const std::string& own : db.OwnFiles()) {
    const std::filesystem::path path(own);
    const std::string name = path.filename().string();
    // The length test keeps prefix and suffix from sharing characters: "pag1.txt" (8) does not
    // match "pag1" with "1.txt" (4 + 5 = 9). The folders are compared last, only for names that
    // fit.
    if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
        name.ends_with(suffix) && SameFile(path.parent_path().string(), dir.empty() ? "." : dir)) {
      return true;
    }
  }
  return false;
}

}  // namespace tavir
