/*
 * Both writers cut from the front of the view what each write took and loop until it is empty.
 * When the descriptor is full they sleep in poll, then write again whatever poll reported, so the
 * write itself tells success from error. One waits without limit; the other measures its wait on
 * monotonic_ns, so deadlines must come from that clock.
 */
#include "kit/write_all.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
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

std::int64_t monotonic_ns() noexcept {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

std::optional<Failure> write_all_until(int fd, std::string_view bytes,
                                       std::int64_t deadline_ns) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    return failed("fcntl");
  }
  // A blocking write could sleep past the deadline, before the loop can look at the clock.
  if ((flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    return failed("fcntl");
  }
  std::optional<Failure> failure;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      failure = Failure{"write", EIO};
      break;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      failure = failed("write");
      break;
    }
    // The clock is read only once the descriptor is full, so a deadline already past still allows
    // a first write.
    const std::int64_t left = deadline_ns - monotonic_ns();
    if (left <= 0) {
      failure = Failure{"write", ETIMEDOUT};
      break;
    }
    pollfd pfd{fd, POLLOUT, 0};
    // Rounds up to whole milliseconds: 1 ns left waits 1 ms, where rounding down would give 0 and
    // spin.
    if (::poll(&pfd, 1, static_cast<int>((left + 999'999) / 1'000'000)) < 0 && errno != EINTR) {
      failure = failed("poll");
      break;
    }
  }
  // Errors in the loop break rather than return, so that they pass here too.
  if ((flags & O_NONBLOCK) == 0) {
    ::fcntl(fd, F_SETFL, flags);
  }
  return failure;
}

}  // namespace vorline::kit
