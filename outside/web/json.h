// JSON texts for the web page's answers: objects and arrays of texts, numbers and truth values,
// built up and written out. Texts that are not valid UTF-8 are written with their bad bytes
// replaced, so a stored name never breaks an answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavir::web {

class Json {
 public:
  static Json Object();
  static Json Array();
  Json();  // null
  Json(const std::string& text);
  Json(const char* text);
  Json(std::int64_t number);
  Json(int number);
  Json(double number);
  Json(bool truth);
  ~Json();
  Json(const Json& other);
  Json& operator=(const Json& other);
  Json(Json&& other) noexcept;
  Json& operator=(Json&& other) noexcept;

  // Sets a member of an object.
  Json& Set(const std::string& key, const Json& value);
  // Appends to an array.
  Json& Push(const Json& value);
  std::string Dump() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavir::web
