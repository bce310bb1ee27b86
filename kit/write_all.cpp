#include "kit/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vorline::kit {

int write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, -1) < 0 && errno != EINTR) {
          return errno;
        }
        continue;
      }
      return errno;
    }
    if (n == 0) {
      return EIO;  // nothing taken and no error: never loop on it
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace vorline::kit
