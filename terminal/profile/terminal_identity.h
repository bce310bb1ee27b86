#pragma once
// Which terminal this is, so far as it can be told: the XTVERSION answer (CSI > q, asked in
// the takeover burst) names the program that really draws, even over ssh; else
// TERM_PROGRAM with TERM_PROGRAM_VERSION, which many terminals (and tmux) set; else TERM.
// The quirks table (quirks.h) is keyed by it.

#include <string>
#include <string_view>

#include "terminal/device/environment.h"
#include "terminal/input/reply.h"

namespace vorline::terminal {

struct TerminalIdentity {
  std::string name;     // lower case, "xterm", "kitty", "wezterm", "tmux", "linux"; "" unknown
  std::string version;  // as the terminal wrote it ("388", "0.26.5"); "" when it did not say
  std::string term;     // TERM
  // A multiplexer between the program and the terminal: "tmux" (TMUX set, or TERM tmux-*),
  // "screen" (STY set, or TERM screen*), "" none seen.
  std::string multiplexer;
  friend bool operator==(const TerminalIdentity&, const TerminalIdentity&) = default;
};

// What the environment says, before any reply.
TerminalIdentity identity_from_environment(const Environment& env);

// Reads an XTVERSION reply ("XTerm(388)", "kitty(0.26.5)", "tmux 3.3a", "WezTerm 20230712")
// into the name and version, which it then gives. False for any other reply.
bool take_xtversion(const Reply& reply, TerminalIdentity& identity);

}  // namespace vorline::terminal
