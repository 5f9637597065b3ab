// One error type for the runtime layer: a plain text that reaches the page as
// is, and, where the operating system refused something, the errno it gave, so
// a caller can tell the kind of failure without reading the text.
#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace velumetra::runtime {

struct Error {
  std::string message;
  // The errno behind the failure; 0 when no system call failed. The page never sees it.
  int system_error = 0;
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
// The operating system's own words for an errno.
inline std::string system_text(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}
// A failed system call, described in the operating system's own words.
inline Error fail_with_errno(int error_number) {
  return Error{system_text(error_number), error_number};
}
// A failed system call, described by the caller's own text.
inline Error fail_with_errno(std::string message, int error_number) {
  return Error{std::move(message), error_number};
}

}  // namespace velumetra::runtime
