/*
 * Wraps the POSIX calls on a terminal descriptor as free functions; the caller holds the
 * descriptor and the saved settings. Reading is a wait followed by a drain: wait_readable() tells
 * when, read_pending() empties the queue. Because raw_settings() makes an empty read return 0,
 * just as a lost terminal does, hung_up() is what tells the two apart.
 */
#include "terminal/device/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "terminal/profile/reported_figures.h"

namespace vorline::terminal {

kit::OrFailure<int> open_terminal(int given) {
  if (given >= 0) {
    const int fd = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
    return fd >= 0 ? kit::OrFailure<int>(fd) : kit::failed("fcntl");
  }
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  return fd >= 0 ? kit::OrFailure<int>(fd) : kit::failed("open");
}

termios raw_settings(const termios& saved) {
  termios t = saved;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is a mask of several bits, so it is cleared before CS8 is set.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

bool read_pending(int fd, std::string& out) {
  char buf[4096];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r > 0) {
      out.append(buf, static_cast<std::size_t>(r));
      // A read shorter than the buffer has taken what was there, so the loop ends without another
      // call; a full 4096 bytes may have left more behind.
      if (static_cast<std::size_t>(r) < sizeof buf) {
        return true;
      }
      continue;
    }
    if (r == 0) {
      return true;  // VMIN 0: nothing there
    }
    if (errno == EINTR) {
      continue;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

bool wait_readable(int fd, std::int64_t timeout_ns, const sigset_t* mask) {
  if (timeout_ns < 0) {
    timeout_ns = 0;
  }
  // 1'500'000'000 ns becomes 1 s and 500'000'000 ns. The clamp above comes first because ppoll
  // refuses a negative time.
  const timespec ts{static_cast<time_t>(timeout_ns / 1'000'000'000),
                    static_cast<long>(timeout_ns % 1'000'000'000)};
  pollfd pfd{fd, POLLIN, 0};
  const int r = ::ppoll(&pfd, 1, timeout_ns == kit::kNoDeadline ? nullptr : &ts, mask);
  return r > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool hung_up(int fd) {
  pollfd pfd{fd, POLLIN, 0};
  return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

CellGeometry window_geometry(int fd) {
  CellGeometry g;
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    return g;
  }
  g.cols = ws.ws_col;
  g.rows = ws.ws_row;
  const CellPixels cell = cell_of_area(ws.ws_xpixel, ws.ws_ypixel, ws.ws_col, ws.ws_row);
  g.cell_px_w = cell.w;
  g.cell_px_h = cell.h;
  return g;
}

std::int64_t monotonic_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool same_terminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (::isatty(a) == 0 || ::isatty(b) == 0 || ::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) {
    return false;
  }
  // st_rdev names the device itself, so two copies of one terminal's descriptor match here.
  if (sa.st_rdev == sb.st_rdev) {
    return true;
  }
  // A terminal opened through /dev/tty has that device's number, not the terminal's: it is
  // the controlling terminal, the one whose session is this process's.
  struct stat dev_tty {};
  if (::stat("/dev/tty", &dev_tty) != 0) {
    return false;
  }
  const pid_t session = ::getsid(0);
  // With b opened through /dev/tty, a is the same terminal if its session is this process's; a
  // failed tcgetsid returns -1 and so matches nothing.
  if (sb.st_rdev == dev_tty.st_rdev) {
    return ::tcgetsid(a) == session;
  }
  if (sa.st_rdev == dev_tty.st_rdev) {
    return ::tcgetsid(b) == session;
  }
  return false;
}

}  // namespace vorline::terminal
