#pragma once
// The environment variables the terminal side reads, taken once by the program's caller
// and handed to the device, so that everything past the device reads values, not getenv.

#include <string>

namespace vorline::terminal {

struct Environment {
  std::string term{};                  // TERM
  std::string term_program{};          // TERM_PROGRAM: set by many terminals and by tmux
  std::string term_program_version{};  // TERM_PROGRAM_VERSION
  std::string tmux{};                  // TMUX: inside tmux
  std::string sty{};                   // STY: inside GNU screen
  std::string colorterm{};             // COLORTERM
  std::string vorline_colours{};       // VORLINE_COLOURS
  // VORLINE_CLIPBOARD: "1" copies with OSC 52 whatever the terminal, "0" never; else only
  // where the terminal is known to take it.
  std::string vorline_clipboard{};
  // The character set of the locale the environment names (LC_ALL, LC_CTYPE, LANG), as
  // nl_langinfo(CODESET) gives it: "UTF-8", "ANSI_X3.4-1968", "ISO-8859-1".
  std::string codeset{"UTF-8"};
  bool no_color = false;  // NO_COLOR set and not empty (no-color.org): no colours of our own
  friend bool operator==(const Environment&, const Environment&) = default;
};

// This process's environment; unset variables are empty.
Environment process_environment();

}  // namespace vorline::terminal
