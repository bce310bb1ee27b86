#pragma once
// Signals held back for as long as a scope lasts, so that no handler runs while the scope
// changes what a handler reads (the pending temporary file's name, the restore's bytes).
// Only sigprocmask, which a handler may call too.

#include <signal.h>

namespace vorline::kit {

class SignalsHeld {
 public:
  // Holds the signals of `held`; the mask as it was comes back at the end of the scope.
  explicit SignalsHeld(const sigset_t& held) { ::sigprocmask(SIG_BLOCK, &held, &old_); }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  // The mask as it was before the scope.
  const sigset_t& before() const { return old_; }
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // Every signal that can be held back.
  static sigset_t every() {
    sigset_t all;
    sigfillset(&all);
    return all;
  }

 private:
  sigset_t old_{};
};

}  // namespace vorline::kit
