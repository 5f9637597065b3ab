// One error type for the runtime layer: a plain text that reaches the page as is.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velumetra::runtime {

struct Error {
  std::string message;
};

// A value or an Error. Kept small on purpose: the toolchain has no std::expected yet.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool ok_ = true;
};

inline Result<void> success() {
  return {};
}
inline Error fail(std::string message) {
  return Error{std::move(message)};
}

}  // namespace velumetra::runtime
