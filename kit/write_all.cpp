#include "kit/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vorline::kit {

std::optional<Failure> write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, -1) < 0 && errno != EINTR) {
          return failed("poll");
        }
        continue;
      }
      return failed("write");
    }
    if (n == 0) {
      return Failure{"write", EIO};  // nothing taken and no error: never loop on it
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace vorline::kit
