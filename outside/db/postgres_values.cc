/*
 * Converts values between the program and PostgreSQL's text forms, in both directions. Parameters
 * and COPY fields are formatted alike, with RealText writing the reals for both; COPY texts are
 * escaped as well. On the way back, the column's type OID decides whether a cell becomes a number,
 * a trimmed text or a plain text.
 */
#include "outside/db/postgres_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tavir::pg {
namespace {

// Type OIDs of pg_type that the backend turns into numbers or trims.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kNumericOid = 1700;

}  // namespace

std::string RealText(double d) {
  // std::to_chars would write nan and inf; these are the spellings the server itself uses.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

Params::Params(std::span<const Value> values) {
  texts_.reserve(values.size());
  for (const Value& v : values) {
    if (std::holds_alternative<std::monostate>(v)) {
      texts_.emplace_back();
      null_.push_back(true);
    } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
      texts_.push_back(std::to_string(*i));
      null_.push_back(false);
    } else if (const auto* d = std::get_if<double>(&v)) {
      texts_.push_back(RealText(*d));
      null_.push_back(false);
    } else {
      texts_.push_back(std::get<std::string>(v));
      null_.push_back(false);
    }
  }
  // Pointers are taken once texts_ is complete, since moving a short string would leave its
  // earlier c_str() dangling. An empty text keeps a non-null pointer, which sets it apart from
  // NULL.
  for (size_t k = 0; k < texts_.size(); ++k) {
    pointers_.push_back(null_[k] ? nullptr : texts_[k].c_str());
  }
}

Value CellValue(const PGresult* r, int row, int column) {
  // PQgetvalue gives an empty string for NULL, so this test has to come first.
  if (PQgetisnull(r, row, column)) return std::monostate{};
  const char* text = PQgetvalue(r, row, column);
  size_t length = static_cast<size_t>(PQgetlength(r, row, column));
  switch (PQftype(r, column)) {
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid: {
      std::int64_t i = 0;
      std::from_chars(text, text + length, i);
      return i;
    }
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: {
      // from_chars, unlike strtod, ignores the locale; it reads "NaN" and "Infinity" too.
      double d = 0;
      std::from_chars(text, text + length, d);
      return d;
    }
    case kBoolOid:
      return std::int64_t{text[0] == 't' ? 1 : 0};
    case kBpcharOid: {
      std::string s(text, length);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    }
    default:
      return std::string(text, length);
  }
}

void AppendCopyValue(std::string& out, const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) {
    out += "\\N";
  } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
    out += std::to_string(*i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    out += RealText(*d);
  } else {
    for (char c : std::get<std::string>(v)) {
      // Unescaped, a tab would end the column and a newline the row. Doubling the backslash keeps
      // a text that reads \N from being taken for NULL: it goes out as \\N.
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          out += c;
      }
    }
  }
}

}  // namespace tavir::pg
