#include "terminal/session/restore.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "kit/pending_temporary.h"

namespace vorline::terminal::restore {

namespace {

// SIGPIPE too: console output into a closed pipe ends the program, and the terminal is put
// back first.
constexpr std::array<int, 9> kSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                         SIGABRT, SIGBUS, SIGFPE, SIGPIPE};
// The signals another process sends; they wait while the normal path restores.
constexpr std::array<int, 4> kAsyncSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

struct Bytes {
  char data[kMaxBytes];
  std::size_t size;
};

// Two buffers: set_bytes() fills the one not in use, then switches, so a handler that
// interrupts it always reads a whole string.
Bytes g_bytes[2];
std::atomic<int> g_active{0};
std::atomic<int> g_fd{-1};
termios g_saved{};
std::atomic<bool> g_armed{false};

struct sigaction g_previous[kSignals.size()];
bool g_installed[kSignals.size()] = {};
bool g_process_hooks = false;
std::terminate_handler g_previous_terminate = nullptr;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // the terminal is gone: nothing more can be done
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Async-signal-safe: atomics, write() and tcsetattr() only.
bool restore_now() {
  if (!g_armed.exchange(false)) {
    return false;
  }
  const int fd = g_fd.load();
  const Bytes& b = g_bytes[g_active.load()];
  write_all(fd, b.data, b.size);
  ::tcsetattr(fd, TCSAFLUSH, &g_saved);
  return true;
}

extern "C" void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  restore_now();
  kit::remove_pending_temporary();  // a text file being written when the signal came
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it act at once.
  errno = saved_errno;
  ::raise(sig);
}

void on_exit() { restore_now(); }

void on_terminate() {
  restore_now();
  if (g_previous_terminate != nullptr) {
    g_previous_terminate();
  }
  std::abort();
}

void install_signal_handlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction old {};
    if (::sigaction(kSignals[i], nullptr, &old) != 0) {
      continue;
    }
    if (old.sa_handler == SIG_IGN) {
      continue;  // started ignored: leave it so
    }
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    if (::sigaction(kSignals[i], &sa, &g_previous[i]) == 0) {
      g_installed[i] = true;
    }
  }
}

void remove_signal_handlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (!g_installed[i]) {
      continue;
    }
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

}  // namespace

void arm(int fd, const termios& saved) {
  g_fd.store(fd);
  g_saved = saved;
  set_bytes({});
  if (!g_process_hooks) {
    g_process_hooks = true;
    std::atexit(on_exit);
    g_previous_terminate = std::set_terminate(on_terminate);
  }
  remove_signal_handlers();
  install_signal_handlers();
  g_armed.store(true);
}

void set_bytes(std::string_view bytes) {
  const int next = 1 - g_active.load();
  Bytes& b = g_bytes[next];
  b.size = bytes.size() < kMaxBytes ? bytes.size() : kMaxBytes;
  if (b.size > 0) {
    std::memcpy(b.data, bytes.data(), b.size);
  }
  g_active.store(next);
}

namespace {

// Holds the signals sent from outside back for as long as it lives.
class AsyncSignalsBlocked {
 public:
  AsyncSignalsBlocked() {
    sigset_t block;
    sigemptyset(&block);
    for (const int s : kAsyncSignals) {
      sigaddset(&block, s);
    }
    ::sigprocmask(SIG_BLOCK, &block, &old_);
  }
  ~AsyncSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  AsyncSignalsBlocked(const AsyncSignalsBlocked&) = delete;
  AsyncSignalsBlocked& operator=(const AsyncSignalsBlocked&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace

bool run() {
  const AsyncSignalsBlocked blocked;
  return restore_now();
}

void disarm() {
  // The handlers change with the signals held back, so none arrives half way.
  const AsyncSignalsBlocked blocked;
  g_armed.store(false);
  remove_signal_handlers();
  g_fd.store(-1);
}

bool armed() { return g_armed.load(); }

}  // namespace vorline::terminal::restore
