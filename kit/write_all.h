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

inline std::optional<Failure> write_all(int fd, std::span<const std::uint8_t> bytes) noexcept {
  return write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vorline::kit
