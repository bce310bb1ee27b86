#pragma once
// The control sequences every presenter writes to place the cursor and set colours, spelled
// in one place: the shortest form of each that every terminal reads the same.

#include <cstdint>
#include <string>

#include "terminal/profile/colour_depth.h"

namespace vorline::terminal::ansi {

// ---- Numbers ----------------------------------------------------------------------------

int digits(unsigned v);
void put_number(std::string& out, unsigned v);
// A number of 0 ... 255 at p, from a table: a full frame of a large window is hundreds of
// kilobytes of colour numbers. Returns the end.
char* put_small_number(char* p, unsigned v);

// ---- Colours (SGR) ----------------------------------------------------------------------

// Which colour an SGR parameter sets: '3' the foreground, '4' the background.
inline constexpr char kForeground = '3';
inline constexpr char kBackground = '4';

// One colour's SGR parameters, without the CSI and the final m, by depth: "38;2;R;G;B" and
// "48;2;R;G;B" for 24-bit `c` = 0xRRGGBB; "38;5;N" and "48;5;N" for a palette index N at 256
// colours; "3N" and "4N" for 0..7, "9N" and "10N" for 8..15 at 16.
int colour_param_length(ColourDepth depth, char layer, std::uint32_t c);
// Writes them at p, at most kMaxColourParam bytes; returns the end.
char* put_colour_param(char* p, ColourDepth depth, char layer, std::uint32_t c);
inline constexpr int kMaxColourParam = 16;  // "48;2;255;255;255"
void put_colour_param(std::string& out, ColourDepth depth, char layer, std::uint32_t c);

// ---- The cursor -------------------------------------------------------------------------

// Where the cursor is, zero-based, as far as the writer knows; -1: not known.
struct Cursor {
  int row = -1;
  int col = -1;
  bool known() const { return row >= 0 && col >= 0; }
  void forget() { row = col = -1; }
};

// The moves a presenter allows besides the absolute position CSI row;col H (";col" left out
// in the first column).
enum Moves : unsigned {
  kAbsoluteOnly = 0,
  kForward = 1,  // CSI n C on the same row, where it is shorter
  kOneStep = 2,  // CSI A, B, C or D to a neighbouring cell
};

void put_cursor_position(std::string& out, int row, int col);
// Moves the cursor from where `cursor` says it is to (row, col) by the shortest of the moves
// allowed, and notes it there. Nothing when it is there already.
void move_cursor(std::string& out, Cursor& cursor, int row, int col, unsigned moves);

}  // namespace vorline::terminal::ansi
