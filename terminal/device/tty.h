#pragma once
// The controlling terminal at the level of file descriptors: open it, put it in raw mode,
// move bytes in and out, and ask its size. No state of its own.

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/failure.h"
#include "kit/no_deadline.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

// The terminal to take over, close-on-exec: a copy of `given` when it is a descriptor (0 or
// more), else /dev/tty opened for reading and writing; the failure when there is none (the
// process has no controlling terminal).
kit::OrFailure<int> open_terminal(int given);

// `saved` with raw input and output: no echo, no line editing, no signals from Ctrl-C,
// Ctrl-Z or Ctrl-\ (they arrive as bytes), no flow control, no CR/NL translation in either
// direction (the kit sends CR LF itself), 8-bit characters, and reads that return at once
// with whatever is there (VMIN 0, VTIME 0), so reading never blocks.
termios raw_settings(const termios& saved);

// Appends whatever can be read now without waiting. False on end of file or an error other
// than "nothing there".
bool read_pending(int fd, std::string& out);

// Waits until `fd` has input or `timeout_ns` has passed (or a signal came). True if input
// is waiting, or the terminal hung up (a read then tells: it finds nothing). A timeout of 0
// or less only looks; kit::kNoDeadline waits for input or a signal alone. With `mask`, the
// signal mask is `mask` for the wait only, in the same call: a signal held back until then
// wakes it at once.
bool wait_readable(int fd, std::int64_t timeout_ns, const sigset_t* mask = nullptr);

// The terminal is gone (its window closed, the line dropped): poll reports POLLHUP or
// POLLERR. Reads then return 0 bytes at once, forever, which with VMIN 0 would otherwise
// look like "nothing yet".
bool hung_up(int fd);

// The window size in cells and, when the terminal reports its pixel size, the size of a cell
// in pixels (rounded down: xterm counts its border in). Falls back to 80 x 24.
CellGeometry window_geometry(int fd);

// Whether `a` and `b` are the same terminal (standard output not redirected away from the
// terminal the program runs on).
bool same_terminal(int a, int b);

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonic_ns();

}  // namespace vorline::terminal
