#pragma once
// The one place that knows how to put the terminal back as the program found it.
//
// While the device holds the terminal, this keeps two things ready: the terminal settings
// saved before raw mode, and the bytes that undo what the device has sent (pop the keyboard
// protocol flags, leave the alternate screen, show the cursor). The device replaces the
// bytes whenever its state changes, before the change is sent, so that they always undo at
// least what the terminal has seen.
//
// The same restore runs on every way out:
// - the normal path, when the device gives the keyboard back (run());
// - exit() and a return from main (atexit);
// - std::terminate, for an exception nobody caught;
// - every signal whose default action ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT,
//   SIGPIPE, SIGUSR1/2, the timers' and limits' signals, SIGIO, SIGPWR, the real-time signals,
//   and the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), through one
//   handler that restores with async-signal-safe calls only (write, poll, tcsetattr) and then
//   raises the signal again with its default action, so the process ends the way the signal
//   asked. A signal the process was started with ignored (nohup) stays ignored.
// Each restore acts once per arm() or rearm().
//
// Job control (device/job_control.h) is armed and disarmed with the restore: a stop from
// outside gives the terminal back through give_back_for_stop().

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace vorline::terminal::restore {

// Room for the restore bytes; set_bytes() keeps only this many.
inline constexpr std::size_t kMaxBytes = 256;

// Takes charge of the terminal on `fd`, whose settings before raw mode were `saved`, and
// installs the handlers (the signal handlers for as long as it stays armed).
void arm(int fd, const termios& saved);
// The bytes that undo what the terminal has been sent so far.
void set_bytes(std::string_view bytes);
// What follows those bytes when the restore ends the program (a signal that ends it, exit(),
// std::terminate), where the program's own way out cannot run: the text that way out would
// have printed. Not written by run() or by a stop. At most kMaxBytes too.
void set_ending_bytes(std::string_view bytes);
// Restores now, if armed and not yet restored: writes the bytes, then puts the settings back
// (discarding input typed during the run). A terminal that reads nothing gets about a second
// for the bytes; then what is left unsent is dropped and the settings go back regardless. Signals
// that end the process wait until it is done. Returns whether it acted.
bool run();
// Lets go of the terminal: the signal handlers are put back as they were.
void disarm();
// After a stop gave the terminal back and the device took it again: the restore acts once
// more, with the same terminal, the same settings and the bytes set since.
void rearm();
// Whether the restore is armed (and has not acted since). Async-signal-safe.
bool armed();
// For the handler of a stop from outside: restores now as run() does, without the ending
// text (the program goes on after SIGCONT). Async-signal-safe; returns whether it acted.
bool give_back_for_stop();

// Ends the process as `sig` would with its default action, even where the process ignores
// it: restores, removes the temporary file being written, then raises it. A terminal that
// hung up ends the program this way, as SIGHUP, also under nohup.
[[noreturn]] void end_as_signal(int sig);

}  // namespace vorline::terminal::restore
