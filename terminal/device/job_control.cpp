#include "terminal/device/job_control.h"

#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "terminal/device/restore.h"
#include "terminal/input/key_up_counter.h"
#include "terminal/input/keys_down.h"

namespace vorline::terminal::job_control {

namespace {

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The terminal the stop handler reads while it waits for keys to come up; -1: none.
std::atomic<int> g_fd{-1};
// A SIGCONT came since the device last asked: it has the terminal to take back.
std::atomic<bool> g_continued{false};
// Keys down that will report their release (set_keys_down()).
std::atomic<int> g_keys_down{0};
// The terminal reports key releases (set_releases_reported()) until the restore pops its flags.
std::atomic<bool> g_releases_reported{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handlers need lock-free atomics");

// The handlers' signals and what was there before arm().
constexpr int kHandled[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
struct sigaction g_previous[std::size(kHandled)];
bool g_installed[std::size(kHandled)] = {};

std::int64_t monotonic_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Reads the terminal until the keys down have been released, or kReleaseWaitNs has passed.
// The keys down are those the device has read (set_keys_down()) and those pressed in what
// it has not read yet: a stop that comes between a press and the device's read must wait for
// that key too. What it reads is dropped: the keys of a stopped program are let go anyway.
// Async-signal-safe: poll(), read() and clock_gettime() only.
void await_key_releases() {
  const int fd = g_fd.load();
  if (!g_releases_reported.load() || fd < 0 || !restore::armed()) {
    return;
  }
  const int down = g_keys_down.load();
  const std::int64_t deadline = monotonic_now() + kReleaseWaitNs;
  KeyUpCounter counter;
  char buf[256];
  for (;;) {
    const std::int64_t left = deadline - monotonic_now();
    if (left <= 0) {
      return;
    }
    // With no key to wait for, only what is already there is read.
    const bool waiting = down + counter.presses() - counter.releases() > 0;
    pollfd pfd{fd, POLLIN, 0};
    const int r = ::poll(&pfd, 1, waiting ? static_cast<int>((left + 999'999) / 1'000'000) : 0);
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r <= 0) {
      return;
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) {
      return;  // the terminal hung up
    }
    counter.feed(buf, static_cast<std::size_t>(n));
  }
}

// A stop from outside: the terminal goes back as on the way out, then the process stops,
// by SIGSTOP (a job-control stop of a process group without a shell to continue it would
// be dropped by the kernel, and the terminal with it). It continues here after SIGCONT; the
// device takes the terminal again from its loop.
extern "C" void on_stop_signal(int) {
  const int saved_errno = errno;
  await_key_releases();
  g_keys_down.store(0);
  restore::give_back_for_stop();
  ::raise(SIGSTOP);
  errno = saved_errno;
}

extern "C" void on_continue(int) { g_continued.store(true); }

void install(std::size_t i, void (*handler)(int), int flags, const sigset_t& mask,
             bool even_if_ignored) {
  const int sig = kHandled[i];
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_handler == SIG_IGN && !even_if_ignored)) {
    return;  // started ignored: leave it so
  }
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = mask;
  sa.sa_flags = flags;
  g_installed[i] = ::sigaction(sig, &sa, &g_previous[i]) == 0;
}

}  // namespace

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kStopSignals) {
    sigaddset(&set, s);
  }
  return set;
}

StopsHeld::StopsHeld() : kit::SignalsHeld(stop_signals()) {}

bool take_continued() { return g_continued.exchange(false); }

bool continued() { return g_continued.load(); }

void set_keys_down(int count) { g_keys_down.store(count); }

void set_releases_reported() { g_releases_reported.store(true); }

void forget_releases() { g_releases_reported.store(false); }

std::optional<kit::Failure> wait_for_foreground(int fd) {
  termios now{};
  if (::tcgetattr(fd, &now) != 0) {
    return kit::failed("tcgetattr");
  }
  // Setting the settings the terminal has changes nothing, but from the background it is
  // answered with SIGTTOU: the process stops there until the shell brings it to the front.
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t old;
  ::sigprocmask(SIG_UNBLOCK, &ttou, &old);
  int r = 0;
  do {
    r = ::tcsetattr(fd, TCSANOW, &now);
  } while (r != 0 && errno == EINTR);
  const std::optional<kit::Failure> failure =
      r == 0 ? std::nullopt : std::optional(kit::failed("tcsetattr"));
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return failure;
}

void arm(int fd) {
  disarm();
  g_fd.store(fd);
  g_continued.store(false);
  g_keys_down.store(0);
  g_releases_reported.store(false);
  // A stop's handler runs with the other stops held; an interrupted call goes on after the
  // stop. SIGCONT wakes a wait (no SA_RESTART), and is taken even where it is ignored: it
  // continues the process all the same.
  const sigset_t stops = stop_signals();
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    install(i, on_stop_signal, SA_RESTART, stops, false);
  }
  sigset_t none;
  sigemptyset(&none);
  install(std::size(kHandled) - 1, on_continue, 0, none, true);
}

void disarm() {
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
    if (g_installed[i]) {
      ::sigaction(kHandled[i], &g_previous[i], nullptr);
      g_installed[i] = false;
    }
  }
  g_fd.store(-1);
}

}  // namespace vorline::terminal::job_control
