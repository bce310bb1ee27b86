#pragma once
// Writing a whole buffer to a descriptor: a file, a pipe or the terminal.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "kit/failure.h"

namespace vorline::kit {

// Writes every byte, going on after short writes, interruptions (EINTR) and a full
// non-blocking descriptor (it waits until the descriptor takes more). Returns nothing when
// every byte went, else the failure: of "write", of "poll" while it waited, or "write" with
// EIO when a write took nothing and gave no error. Uses write() and poll() only, so a signal
// handler may call it.
std::optional<Failure> write_all(int fd, std::string_view bytes) noexcept;

// The same with a deadline on the monotonic clock (CLOCK_MONOTONIC, in nanoseconds): for a
// reader that may have stopped reading (a paused terminal, a stuck network link), whose full
// buffer would otherwise hold the writer for ever. The descriptor is made non-blocking for
// the call and given its flags back. At the deadline it fails with "write" and ETIMEDOUT,
// some bytes perhaps written. Uses write(), poll(), fcntl() and clock_gettime() only, so a
// signal handler may call it.
std::optional<Failure> write_all_until(int fd, std::string_view bytes,
                                       std::int64_t deadline_ns) noexcept;

// Now on the monotonic clock, in nanoseconds, for write_all_until's deadline.
std::int64_t monotonic_ns() noexcept;

inline std::optional<Failure> write_all(int fd, std::span<const std::uint8_t> bytes) noexcept {
  return write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vorline::kit
