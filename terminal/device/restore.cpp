#include "terminal/device/restore.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "kit/ending_signals.h"
#include "kit/pending_temporary.h"
#include "kit/signals_held.h"
#include "kit/write_all.h"
#include "terminal/device/job_control.h"

namespace vorline::terminal::restore {

namespace {

// The set of signals that wait while the normal path restores: the stops too, so that a
// stop never cuts a restore short.
sigset_t held_while_restoring() {
  sigset_t set = job_control::stop_signals();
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

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// How long the restore's writes may wait for a terminal that reads nothing.
constexpr std::int64_t kRestoreWriteLimitNs = 1'000'000'000;

// Async-signal-safe: atomics, write(), poll(), fcntl(), clock_gettime(), tcflush() and
// tcsetattr() only. `ending`: the program ends here
// without its own way out, whose text follows the restore bytes.
bool restore_now(bool ending) {
  if (!g_armed.exchange(false)) {
    return false;
  }
  job_control::forget_releases();
  const int fd = g_fd.load();
  const Bytes& b = g_bytes[g_active.load()];
  // A terminal that reads nothing (paused, or behind a stuck link) would hold these writes,
  // and the program with them, until it reads again: they get a second, and then the
  // settings go back and the program ends all the same. A terminal gone takes nothing more.
  const std::int64_t deadline = kit::monotonic_ns() + kRestoreWriteLimitNs;
  std::optional<kit::Failure> failure =
      kit::write_all_until(fd, std::string_view(b.data, b.size), deadline);
  if (ending && !failure) {
    const Bytes& e = g_ending[g_ending_active.load()];
    failure = kit::write_all_until(fd, std::string_view(e.data, e.size), deadline);
  }
  if (failure && failure->error == ETIMEDOUT) {
    // What could not be sent is dropped, so that nothing written after the restore (the
    // program's last lines) waits behind it; the change then waits for no output.
    ::tcflush(fd, TCOFLUSH);
    ::tcsetattr(fd, TCSANOW, &g_saved);
    ::tcflush(fd, TCIFLUSH);
  } else {
    ::tcsetattr(fd, TCSAFLUSH, &g_saved);
  }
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
  job_control::arm(fd);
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
  job_control::disarm();
  g_fd.store(-1);
}

bool armed() { return g_armed.load(); }

bool give_back_for_stop() { return restore_now(false); }

void rearm() {
  if (g_fd.load() >= 0) {
    g_armed.store(true);
  }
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
