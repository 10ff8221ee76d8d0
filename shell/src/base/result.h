// Result type used across the shell: a value or a human-readable error text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace qf {

// An error text as it reaches the page: a fixed text, or a prefix, one space and the cause.
struct Error {
  std::string message;
};

// Builds an Error from a fixed prefix ending in a colon and the underlying cause.
inline Error prefixed_error(std::string_view prefix, std::string_view cause) {
  std::string text(prefix);
  text += ' ';
  text += cause;
  return Error{std::move(text)};
}

// Holds either a value of type T or an Error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T value_or(T fallback) const { return ok() ? std::get<0>(data_) : std::move(fallback); }

  const Error& error() const { return std::get<1>(data_); }

 private:
  std::variant<T, Error> data_;
};

// Result of an operation that yields nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

// Named Outcome rather than Status: Xlib defines Status as a macro.
using Outcome = Result<void>;

}  // namespace qf
