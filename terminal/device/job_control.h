#pragma once
// Job control while the device holds the terminal: SIGTSTP, SIGTTIN and SIGTTOU from
// outside give the terminal back as on the way out (after the keys still down have come
// up, set_keys_down()) and then stop the process. SIGCONT, which ends any stop (SIGSTOP's
// too, which no handler sees), only notes that it came: the device takes the terminal again
// from its own loop (take_continued(), then restore::rearm()). The device holds the stops
// back while it writes (StopsHeld), so a stop never cuts a frame in two.
//
// The restore arms and disarms this with itself (session/restore.h): the handlers are in
// place exactly while the restore is armed.

#include <signal.h>

#include <optional>

#include "kit/failure.h"
#include "kit/signals_held.h"

namespace vorline::terminal::job_control {

// SIGTSTP, SIGTTIN and SIGTTOU: the stops that come from outside (a user's kill, a job's
// read or write in the background). SIGSTOP itself cannot be caught.
sigset_t stop_signals();

// Holds the stops back for as long as it lives.
class StopsHeld : public kit::SignalsHeld {
 public:
  StopsHeld();
};

// Whether a SIGCONT came since the last call, or since the restore was armed; clears it.
bool take_continued();
bool continued();  // the same without clearing it

// Waits, stopped, while the process is in the background, as the kernel stops a background
// job that changes the terminal's settings. Returns nothing once in the foreground, else the
// failure: the terminal cannot be asked, or the process cannot be stopped (an orphaned
// group in the background: EIO).
std::optional<kit::Failure> wait_for_foreground(int fd);

// How many keys are down on a terminal that reports their releases (the kitty keyboard
// protocol). A stop from outside first reads the terminal until that many have been
// released, for at most kReleaseWaitNs (input/keys_down.h): popped before, the flags would
// leave the releases for the shell (kitty sends a release with the flags in force at the
// key's press).
void set_keys_down(int count);
// The terminal has been asked to report key releases (the flags are pushed): a stop from
// outside also waits for the keys pressed in what the device has not read yet. Until the
// next restore.
void set_releases_reported();

// For the restore only. arm(): installs the handlers for the terminal on `fd` (a stop
// ignored when the process started stays ignored; SIGCONT is taken all the same) and
// forgets any earlier continue and keys. disarm(): puts the handlers back as they were.
// forget_releases(): the restore has popped the flags. All three async-signal-safe but arm.
void arm(int fd);
void disarm();
void forget_releases();

}  // namespace vorline::terminal::job_control
