// StatusOr<T>: the result of an operation that gives a value when it succeeds and a Status when
// it fails, never both. It must be looked at ([[nodiscard]]); its value is there only when ok().
// An operation that may find nothing gives that as its value (StatusOr<bool> for a row fetched by
// key, StatusOr<std::optional<T>>), so a refusal and "not found" stay apart.
#pragma once

#include <cassert>
#include <optional>
#include <utility>

#include "outside/base/status.h"

namespace tavir {

template <class T>
class [[nodiscard]] StatusOr {
 public:
  // A value: success.
  StatusOr(T value) : value_(std::move(value)) {}  // NOLINT: implicit, as a return value
  // A failure; `status` must not be ok.
  StatusOr(Status status) : status_(std::move(status)) {  // NOLINT: implicit, as a return value
    assert(!status_.ok());
    if (status_.ok()) status_ = Status::Failure("sin valor");
  }

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  // The value; only when ok().
  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T& value() & {
    assert(ok());
    return *value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(*value_);
  }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  // The value, or `fallback` on a failure.
  T value_or(T fallback) const& { return ok() ? *value_ : std::move(fallback); }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace tavir
