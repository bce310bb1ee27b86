#pragma once
// The way the program runs for a user: on the terminal device, with every failure turned
// into one line on standard error once the terminal is back as it was.

#include <functional>

#include "kit/kit.h"
#include "terminal/device/environment.h"
#include "terminal/device/terminal_device.h"

namespace vorline::terminal {

// Runs `program` with a kit on the terminal device, which reads `env` and works on `files`,
// and returns its exit status; 2 without touching the terminal when `env` holds a value the
// program cannot take (VORLINE_COLOURS other than 24bit, 256 or 16). Anything it throws ends the
// run with status 2 and "vorline: <what>" on standard error, printed after the device has put the
// terminal back, so the message lands on the user's own screen.
int run_on_terminal(Environment env, TerminalDevice::Files files,
                    const std::function<int(kit::Kit&)>& program);

}  // namespace vorline::terminal
