#pragma once
// Writing a whole buffer to a descriptor: a file, a pipe or the terminal.

#include <cstdint>
#include <span>
#include <string_view>

namespace vorline::kit {

// Writes every byte, going on after short writes, interruptions (EINTR) and a full
// non-blocking descriptor (it waits until the descriptor takes more). Returns 0, or the errno
// of the write that failed. Uses write() and poll() only, so a signal handler may call it.
int write_all(int fd, std::string_view bytes) noexcept;

inline int write_all(int fd, std::span<const std::uint8_t> bytes) noexcept {
  return write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vorline::kit
