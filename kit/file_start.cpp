/*
 * Opens without waiting, then reads until `count` bytes, end of file or an error, closing the
 * descriptor on each way out.
 */
#include "kit/file_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorline::kit {

OrFailure<std::vector<std::uint8_t>> read_file_start(const std::string& path, std::size_t count) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return failed("open");
  }
  std::vector<std::uint8_t> bytes(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, bytes.data() + got, count - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      // Taken before the close, which may change errno.
      const Failure why = failed("read");
      ::close(fd);
      // A pipe or a terminal with nothing waiting has no first bytes yet.
      if (why.error == EAGAIN) {
        bytes.clear();
        return bytes;
      }
      return why;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Cuts the zero-filled tail: a 70-byte file read with `count` 128 gives 70 bytes.
  bytes.resize(got);
  return bytes;
}

}  // namespace vorline::kit
