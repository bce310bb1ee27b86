#include "output_file.h"

#include <signal.h>

#include <array>

#include "kit/pending_temporary.h"
#include "kit/replace_file.h"

namespace vorline::prep {
namespace {

// Every signal whose default action ends the process and that a handler can catch, but
// SIGXFSZ, which the write itself turns into an error.
constexpr std::array kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                       SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                       SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM,
                                       SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

extern "C" void on_ending_signal(int sig) {
  kit::remove_pending_temporary();
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it act at once.
  ::raise(sig);
}

// Installs the handler for as long as it lives; a signal the process was started with
// ignored (nohup) stays ignored.
class TemporaryRemovedOnSignals {
 public:
  TemporaryRemovedOnSignals() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      struct sigaction sa {};
      sa.sa_handler = on_ending_signal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
      installed_[i] = ::sigaction(kEndingSignals[i], nullptr, &old_[i]) == 0 &&
                      old_[i].sa_handler != SIG_IGN &&
                      ::sigaction(kEndingSignals[i], &sa, nullptr) == 0;
    }
  }
  ~TemporaryRemovedOnSignals() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      if (installed_[i]) {
        ::sigaction(kEndingSignals[i], &old_[i], nullptr);
      }
    }
  }
  TemporaryRemovedOnSignals(const TemporaryRemovedOnSignals&) = delete;
  TemporaryRemovedOnSignals& operator=(const TemporaryRemovedOnSignals&) = delete;

 private:
  std::array<struct sigaction, kEndingSignals.size()> old_{};
  std::array<bool, kEndingSignals.size()> installed_{};
};

}  // namespace

std::optional<std::string> write_file_replacing(const std::string& path,
                                                std::span<const std::uint8_t> bytes) {
  const TemporaryRemovedOnSignals cleanup;
  kit::FileWrite written = kit::replace_file(path, bytes);
  if (written.ok()) {
    return std::nullopt;
  }
  return std::move(written.failure);
}

}  // namespace vorline::prep
