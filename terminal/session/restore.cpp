#include "terminal/session/restore.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "kit/ending_signals.h"
#include "kit/pending_temporary.h"
#include "kit/write_all.h"
#include "terminal/input/key_up_counter.h"
#include "terminal/input/keys_down.h"

namespace vorline::terminal::restore {

namespace {

// The stops that come from outside (a user's kill, a job's read or write in the
// background): the terminal is given back before the process stops. SIGSTOP itself cannot
// be caught; SIGCONT, which ends every stop, can.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kStopSignals) {
    sigaddset(&set, s);
  }
  return set;
}

// The set of signals that wait while the normal path restores: the stops too, so that a
// stop never cuts a restore short.
sigset_t held_while_restoring() {
  sigset_t set = stop_signals();
  sigaddset(&set, SIGCONT);
  for (const kit::EndingSignal& s : kit::kEndingSignals) {
    if (s.from_outside) {
      sigaddset(&set, s.number);
    }
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    sigaddset(&set, s);
  }
  return set;
}

struct Bytes {
  char data[kMaxBytes];
  std::size_t size;
};

// Two buffers: set_bytes() fills the one not in use, then switches, so a handler that
// interrupts it always reads a whole string.
Bytes g_bytes[2];
std::atomic<int> g_active{0};
// The same for the ending bytes.
Bytes g_ending[2];
std::atomic<int> g_ending_active{0};
std::atomic<int> g_fd{-1};
termios g_saved{};
std::atomic<bool> g_armed{false};

// By signal number: the action before arm(), and whether this installed its own.
struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};
bool g_process_hooks = false;
std::terminate_handler g_previous_terminate = nullptr;

// A SIGCONT came since the device last asked: it has the terminal to take back.
std::atomic<bool> g_continued{false};
// Keys down that will report their release (set_keys_down()).
std::atomic<int> g_keys_down{0};
// The terminal reports key releases (set_releases_reported()) until the restore pops its flags.
std::atomic<bool> g_releases_reported{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// Async-signal-safe: atomics, write(), poll() and tcsetattr() only. `ending`: the program ends here
// without its own way out, whose text follows the restore bytes.
bool restore_now(bool ending) {
  if (!g_armed.exchange(false)) {
    return false;
  }
  g_releases_reported.store(false);
  const int fd = g_fd.load();
  const Bytes& b = g_bytes[g_active.load()];
  (void)kit::write_all(fd, std::string_view(b.data, b.size));  // a terminal gone takes nothing more
  if (ending) {
    const Bytes& e = g_ending[g_ending_active.load()];
    (void)kit::write_all(fd, std::string_view(e.data, e.size));
  }
  ::tcsetattr(fd, TCSAFLUSH, &g_saved);
  return true;
}

// What every ending does before the default action acts. Async-signal-safe.
void restore_and_clean_up() {
  restore_now(true);
  kit::remove_pending_temporary();  // a text file being written when the signal came
}

extern "C" void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  restore_and_clean_up();
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it act at once.
  errno = saved_errno;
  ::raise(sig);
}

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
  if (!g_releases_reported.load() || fd < 0 || !g_armed.load()) {
    return;
  }
  const int down = g_keys_down.load();
  const std::int64_t deadline = monotonic_now() + kReleaseWaitNs;
  terminal::KeyUpCounter counter;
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
  restore_now(false);  // the program goes on after SIGCONT: no ending text
  ::raise(SIGSTOP);
  errno = saved_errno;
}

extern "C" void on_continue(int) { g_continued.store(true); }

void on_exit() { restore_now(true); }

void on_terminate() {
  restore_now(true);
  if (g_previous_terminate != nullptr) {
    g_previous_terminate();
  }
  std::abort();
}

void install_handler(int sig, void (*handler)(int), int flags, const sigset_t& mask,
                     bool even_if_ignored = false) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_handler == SIG_IGN && !even_if_ignored)) {
    return;  // none such here, or started ignored: leave it so
  }
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = mask;
  sa.sa_flags = flags;
  if (::sigaction(sig, &sa, &g_previous[sig]) == 0) {
    g_installed[sig] = true;
  }
}

void install_handler(int sig) {
  sigset_t none;
  sigemptyset(&none);
  install_handler(sig, on_fatal_signal, static_cast<int>(SA_RESETHAND | SA_NODEFER), none);
}

void install_signal_handlers() {
  for (const kit::EndingSignal& s : kit::kEndingSignals) {
    install_handler(s.number);
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    install_handler(s);
  }
  // A stop's handler runs with the other stops held; an interrupted call goes on after the
  // stop. SIGCONT wakes a wait (no SA_RESTART), and is taken even where it is ignored: it
  // continues the process all the same.
  const sigset_t stops = stop_signals();
  for (const int s : kStopSignals) {
    install_handler(s, on_stop_signal, SA_RESTART, stops);
  }
  sigset_t none;
  sigemptyset(&none);
  install_handler(SIGCONT, on_continue, 0, none, true);
}

void remove_signal_handlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_installed[sig]) {
      ::sigaction(sig, &g_previous[sig], nullptr);
      g_installed[sig] = false;
    }
  }
}

}  // namespace

void arm(int fd, const termios& saved) {
  g_fd.store(fd);
  g_saved = saved;
  set_bytes({});
  set_ending_bytes({});
  if (!g_process_hooks) {
    g_process_hooks = true;
    std::atexit(on_exit);
    g_previous_terminate = std::set_terminate(on_terminate);
  }
  remove_signal_handlers();
  install_signal_handlers();
  g_continued.store(false);
  g_keys_down.store(0);
  g_releases_reported.store(false);
  g_armed.store(true);
}

namespace {

void set_buffer(Bytes (&buffers)[2], std::atomic<int>& active, std::string_view bytes) {
  const int next = 1 - active.load();
  Bytes& b = buffers[next];
  b.size = bytes.size() < kMaxBytes ? bytes.size() : kMaxBytes;
  if (b.size > 0) {
    std::memcpy(b.data, bytes.data(), b.size);
  }
  active.store(next);
}

}  // namespace

void set_bytes(std::string_view bytes) { set_buffer(g_bytes, g_active, bytes); }

void set_ending_bytes(std::string_view bytes) { set_buffer(g_ending, g_ending_active, bytes); }

bool run() {
  const kit::SignalsHeld blocked(held_while_restoring());
  return restore_now(false);
}

void disarm() {
  // The handlers change with the signals held back, so none arrives half way.
  const kit::SignalsHeld blocked(held_while_restoring());
  g_armed.store(false);
  remove_signal_handlers();
  g_fd.store(-1);
}

void set_keys_down(int count) { g_keys_down.store(count); }

void set_releases_reported() { g_releases_reported.store(true); }

bool take_continued() { return g_continued.exchange(false); }

bool continued() { return g_continued.load(); }

void rearm() {
  if (g_fd.load() >= 0) {
    g_armed.store(true);
  }
}

StopsHeld::StopsHeld() : kit::SignalsHeld(stop_signals()) {}

bool wait_for_foreground(int fd) {
  termios now{};
  if (::tcgetattr(fd, &now) != 0) {
    return false;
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
  const int e = errno;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = e;
  return r == 0;
}

void end_as_signal(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  {
    const kit::SignalsHeld blocked(held_while_restoring());
    restore_and_clean_up();
  }
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);  // a signal whose default action does not end the process
}

}  // namespace vorline::terminal::restore
