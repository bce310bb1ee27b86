#pragma once
// What stopped an operation on the system: the step that failed and the errno it failed
// with. Every function of vorline and vorline-prep whose work is a system call reports its
// failure as one of these (docs/design.md, "Errors"): `std::optional<Failure>` when it only
// acts (empty: done), `OrFailure<T>` when it gives something back.
//
// A Failure is a literal and an int, so it can be made and returned inside a signal handler.

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vorline::kit {

struct Failure {
  // A string literal. For a failed call, the step in a word or two: "open", "write",
  // "rename". For a refusal of the program's own with no errno behind it (`error` 0), the
  // reason in words for the user: "no reader", "larger than 256 MiB".
  const char* what = "";
  // The errno the call left, or 0 for a refusal of the program's own.
  int error = 0;

  // For the user: the system's text for the errno ("No space left on device"), or `what`
  // for a refusal.
  std::string reason() const;

  friend bool operator==(const Failure& a, const Failure& b) {
    return a.error == b.error && std::string_view(a.what) == std::string_view(b.what);
  }
};

// The failure of the call just made: `what` with the errno as it stands. Call it at once,
// before anything else can change errno.
inline Failure failed(const char* what) noexcept { return Failure{what, errno}; }

// A value, or the failure that kept it from being made.
template <class T>
class OrFailure {
 public:
  // Not explicit, so that a function returns either as it is: `return fd;`, `return
  // failed("open");`.
  OrFailure(T value) : held_(std::move(value)) {}
  OrFailure(Failure failure) : held_(failure) {}

  bool ok() const { return std::holds_alternative<T>(held_); }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& value() { return std::get<T>(held_); }
  const T& value() const { return std::get<T>(held_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only when !ok().
  const Failure& failure() const { return std::get<Failure>(held_); }

 private:
  std::variant<T, Failure> held_;
};

}  // namespace vorline::kit
