// Result<T>: a value or the Failure that kept it from being made.
//
// Small on purpose: ok(), value(), failure(). Result<void> is a status. Thread rules are
// those of T.
#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "platform/failure.h"

namespace picresize {

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT: implicit on purpose
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT: implicit on purpose

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<T>(state_); }
  const T& value() const& { assert(ok()); return std::get<T>(state_); }
  T&& value() && { assert(ok()); return std::get<T>(std::move(state_)); }
  const Failure& failure() const { assert(!ok()); return std::get<Failure>(state_); }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}  // NOLINT

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Failure& failure() const { assert(!ok_); return failure_; }

 private:
  Failure failure_;
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace picresize
