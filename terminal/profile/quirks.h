#pragma once
// Every way a terminal differs from what the program otherwise assumes, one row each, with
// the terminal and version that needs it. A row either sets a flag that the device reads
// at run time, or (no flag) names a workaround that costs so little that every terminal gets
// it: the code that does it lives where the row says. A new quirk is one row here plus the
// code that honours it.

#include <span>

#include "terminal/profile/terminal_identity.h"

namespace vorline::terminal {

struct Quirks {
  // Prints the text of strings it does not know (the kitty graphics query, the window
  // title): it is sent DA1 and the kitty keyboard query only, and no title.
  bool prints_unknown_strings = false;
  // Keeps pixel graphics from the terminal behind it: blocks only.
  bool blocks_pixels = false;
  // Not known to keep a title stack: CSI 22 t / 23 t may save and restore nothing, and a
  // title set would stay after the program, so the window title is left alone.
  bool no_title_stack = false;
  // Takes 24-bit colour but shows it wrongly, or not at all: the text blocks get 256 colours
  // whatever COLORTERM says (colour_depth.h).
  bool no_direct_colour = false;
  // At 16 colours: backgrounds are colours 0..7 only (100-107 show as 40-47), and a bright
  // foreground (90-97) sets bold, which stays for the 30-37 after it until 22.
  bool eight_backgrounds = false;
  // Reads a CSI sequence with the private marker '?' as if it were not there: the kitty
  // keyboard query (CSI ? u) as restore cursor and XTSMGRAPHICS (CSI ? Pi ; Pa ; Pv S) as
  // scroll up, which would move the cursor and scroll the user's screen before the
  // alternate screen is entered; it is asked neither (it speaks neither).
  bool ignores_private_marker = false;
  friend bool operator==(const Quirks&, const Quirks&) = default;
};

struct QuirkRow {
  const char* needed_by;  // the terminal and version
  const char* what;       // what it does, and what the program does about it
  bool (*applies)(const TerminalIdentity& identity);
  bool Quirks::*flag;  // null: applied everywhere, in `home`
  const char* home;    // where the code that honours it is
};

std::span<const QuirkRow> quirk_table();

// The flags of every row that applies to this terminal.
Quirks quirks_for(const TerminalIdentity& identity);

}  // namespace vorline::terminal
