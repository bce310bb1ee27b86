#pragma once
// Every signal whose default action ends the process, for the handlers that put things
// right first (the terminal's restore, vorline-prep's removal of its temporary file).

#include <signal.h>

namespace vorline::kit {

// Whether the signal comes from outside (another process, a timer, a limit: it may be held
// back while the program puts things right itself) or is a fault of the instruction that
// raised it (never held back: a blocked fault ends the process outright). SIGPIPE is one: a
// write into a closed pipe ends the program. SIGXFSZ is one too, though replace_file ignores
// it for as long as a write lasts (the write then fails as "File too large"), so it only
// arrives from outside. The real-time signals also end the process; their numbers are only
// known at run time (SIGRTMIN ... SIGRTMAX), so they are not listed here.
struct EndingSignal {
  int number;
  bool from_outside;
};

inline constexpr EndingSignal kEndingSignals[] = {
    {SIGTERM, true},   {SIGHUP, true},   {SIGINT, true},  {SIGQUIT, true},   {SIGPIPE, true},
    {SIGUSR1, true},   {SIGUSR2, true},  {SIGALRM, true}, {SIGVTALRM, true}, {SIGPROF, true},
    {SIGXCPU, true},   {SIGXFSZ, true},  {SIGIO, true},
#ifdef SIGPWR
    {SIGPWR, true},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, true},
#endif
    {SIGABRT, false},  {SIGSEGV, false}, {SIGBUS, false}, {SIGFPE, false},   {SIGILL, false},
    {SIGTRAP, false},  {SIGSYS, false},
};

}  // namespace vorline::kit
