#pragma once
// How text reaches the user's clipboard, if it does: decided once, from the environment and
// who the terminal is.
//
// Only a terminal known to take OSC 52 as it comes (the `clipboard` quirk) is sent one;
// elsewhere the sequence would be dropped without a word (VTE, xterm's defaults) and the
// program would say "copied" of nothing. Inside tmux or GNU screen the terminal outside is
// not known (and whether tmux passes the sequence on is tmux's setting, which a program
// cannot read), so there it goes only when VORLINE_CLIPBOARD=1 says so.
// VORLINE_CLIPBOARD=0 turns it off.

#include <cstdint>

#include "terminal/device/environment.h"
#include "terminal/profile/quirks.h"
#include "terminal/profile/terminal_identity.h"

namespace vorline::terminal {

enum class ClipboardRoute : std::uint8_t {
  kNone,    // no copy
  kDirect,  // OSC 52 to the terminal
  // Inside tmux: OSC 52 through tmux's passthrough (allow-passthrough on), and to tmux
  // itself, which with set-clipboard on keeps it as a buffer and sends it on to the
  // terminal. Where both are allowed the terminal is given the same text twice.
  kTmux,
  // Inside GNU screen, which drops OSC 52: through its DCS passthrough, in parts.
  kScreen,
};

ClipboardRoute clipboard_route(const Environment& env, const TerminalIdentity& identity,
                               const Quirks& quirks);

}  // namespace vorline::terminal
