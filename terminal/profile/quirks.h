#pragma once
// Everything the program knows of particular terminals, one row each, with the terminal and
// version it was seen in (or "(read)": from the terminal's own documentation). A row either
// sets a flag that the profile carries and the code named as its home acts on (a terminal
// that prints unknown strings, one known to keep a title stack or to show 24-bit colour), or
// (no flag) names a workaround that costs so little that every terminal gets it. A new quirk
// is one row here plus the code that honours it.

#include <span>

#include "terminal/profile/terminal_identity.h"

namespace vorline::terminal {

struct Quirks {
  // Prints the text of strings it does not know (the kitty graphics query, the window
  // title): it is sent DA1 and the kitty keyboard query only, and no title.
  bool prints_unknown_strings = false;
  // Keeps pixel graphics from the terminal behind it: blocks only.
  bool blocks_pixels = false;
  // Seen to put the user's title back from the title stack (CSI 22 t / 23 t): only such a
  // terminal is given a window title, which elsewhere would stay after the program.
  bool title_stack = false;
  // Seen (or documented) to show 24-bit colour: the text blocks use it without COLORTERM.
  bool direct_colour = false;
  // Takes 24-bit colour but shows it wrongly, or not at all: the text blocks get 256 colours
  // whatever COLORTERM says (colour_depth.h).
  bool no_direct_colour = false;
  // Shows the 16 standard colours only, whatever it is told.
  bool sixteen_colours = false;
  // At 16 colours: backgrounds are colours 0..7 only (100-107 show as 40-47), and a bright
  // foreground (90-97) sets bold, which stays for the 30-37 after it until 22.
  bool eight_backgrounds = false;
  // Reads a CSI sequence with the private marker '?' as if it were not there: the kitty
  // keyboard query (CSI ? u) as restore cursor and XTSMGRAPHICS (CSI ? Pi ; Pa ; Pv S) as
  // scroll up, which would move the cursor and scroll the user's screen before the
  // alternate screen is entered; it is asked neither (it speaks neither).
  bool ignores_private_marker = false;
  // Draws the block elements from its font, whose lower half and full block glyphs stop
  // short of the cell's bottom: the text blocks use only the upper half block and spaces.
  bool font_block_glyphs = false;
  // Seen to keep what older sixel images show under the unset pixels of a newer one (P2 = 1):
  // a box move sends one image that paints only the changed pixels, not whole cells.
  bool sixel_keeps_under_unset = false;
  // Shows pictures sent as iTerm2 inline images (OSC 1337 ; File=...).
  bool inline_images = false;
  // Puts the text of OSC 52 on the clipboard as it comes, without the user turning it on:
  // text mode's c copies there. (xterm takes it only with allowWindowOps, iTerm2 only with
  // "Applications in terminal may access clipboard": not by default, so no row.)
  bool clipboard = false;
  // Not a screen at all: no cursor movement, no colours. The program refuses to start.
  bool cannot_show = false;
  // With mouse reporting on, holds a lone ESC from the terminal outside until another byte
  // comes (it could begin a mouse report), so ESC would not quit: no mouse reports are asked.
  bool mouse_holds_escape = false;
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
