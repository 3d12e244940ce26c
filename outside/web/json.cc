/*
 * Keeps a nlohmann::json value behind Impl, so the header needs no library type. Set and Push copy
 * the value given, so changing it later does not alter the tree it was put into. A moved-from Json
 * has no Impl and may only be assigned to or destroyed.
 */
#include "outside/web/json.h"

#include <nlohmann/json.hpp>

namespace tavir::web {

struct Json::Impl {
  nlohmann::json value;
};

Json Json::Object() {
  Json j;
  j.impl_->value = nlohmann::json::object();
  return j;
}

Json Json::Array() {
  Json j;
  j.impl_->value = nlohmann::json::array();
  return j;
}

Json::Json() : impl_(std::make_unique<Impl>()) {}
Json::Json(const std::string& text) : Json() { impl_->value = text; }
Json::Json(const char* text) : Json() { impl_->value = std::string(text); }
Json::Json(std::int64_t number) : Json() { impl_->value = number; }
Json::Json(int number) : Json() { impl_->value = number; }
Json::Json(double number) : Json() { impl_->value = number; }
Json::Json(bool truth) : Json() { impl_->value = truth; }
Json::~Json() = default;
Json::Json(const Json& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Json& Json::operator=(const Json& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
  return *this;
}
Json::Json(Json&& other) noexcept = default;
Json& Json::operator=(Json&& other) noexcept = default;

Json& Json::Set(const std::string& key, const Json& value) {
  // A null value becomes an object here, an existing key is overwritten, and other kinds of value
  // make the library throw.
  impl_->value[key] = value.impl_->value;
  return *this;
}

Json& Json::Push(const Json& value) {
  impl_->value.push_back(value.impl_->value);
  return *this;
}

std::string Json::Dump() const {
  // The -1 writes everything on one line; false leaves non-ASCII characters unescaped.
  return impl_->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tavir::web
