/*
 * Checks the exact bytes written for cursor moves and colour parameters, each from a table of
 * cases. Every case starts with an empty string, so the comparison covers all that the call wrote.
 * Beyond the bytes, the tests hold the tracked cursor to the place moved to, and the computed
 * length of a colour parameter to the text really written.
 */
#include "terminal/encoders/ansi_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace vorline::terminal::ansi {
namespace {

TEST(AnsiWriter, MovesTheCursorByTheShortestMoveAllowed) {
  struct Case {
    Cursor from;
    int row, col;
    // A set of flags: kOneStep and kForward can be joined with |.
    unsigned moves;
    std::string bytes;
  };
  // Rows and columns count from 0 here and from 1 in the sequences, so row 4, column 9 is written
  // 5;10. A count of one is left out: one column forward is CSI C, while 9 to 30 is CSI 21C.
  const Case cases[] = {
      {{}, 0, 0, kOneStep | kForward, "\x1b[1H"},  // not known: a position
      {{}, 4, 9, kAbsoluteOnly, "\x1b[5;10H"},
      {{4, 9}, 4, 9, kAbsoluteOnly, ""},  // already there
      {{4, 9}, 4, 10, kAbsoluteOnly, "\x1b[5;11H"},
      {{4, 9}, 4, 10, kOneStep, "\x1b[C"},
      {{4, 9}, 4, 8, kOneStep, "\x1b[D"},
      {{4, 9}, 5, 9, kOneStep, "\x1b[B"},
      {{4, 9}, 3, 9, kOneStep, "\x1b[A"},
      {{4, 9}, 5, 10, kOneStep, "\x1b[6;11H"},  // no step reaches a diagonal
      {{4, 9}, 4, 10, kForward, "\x1b[C"},
      {{4, 9}, 4, 30, kForward, "\x1b[21C"},
      {{4, 9}, 4, 8, kForward, "\x1b[5;9H"},  // forward only
      {{0, 0}, 0, 5, kForward, "\x1b[5C"},    // shorter than CSI 1;6H
      {{0, 0}, 0, 12, kForward, "\x1b[12C"},
      {{120, 0}, 120, 1, kForward, "\x1b[C"},        // a far row: forward
      {{-1, -1}, 24, 0, kAbsoluteOnly, "\x1b[25H"},  // the first column needs no number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.row << "," << c.from.col << " to " << c.row << ","
                                    << c.col << " moves " << c.moves);
    Cursor cursor = c.from;
    std::string out;
    move_cursor(out, cursor, c.row, c.col, c.moves);
    EXPECT_EQ(out, c.bytes);
    // The cursor must follow even when no bytes were needed, since the next move is worked out
    // from it.
    EXPECT_EQ(cursor.row, c.row);
    EXPECT_EQ(cursor.col, c.col);
  }
}

TEST(AnsiWriter, SpellsEachColourAtEachDepthWithItsLength) {
  struct Case {
    ColourDepth depth;
    char layer;
    // Packed red, green and blue at kDirect (0x0A0B0C is 10, 11, 12), otherwise an index.
    std::uint32_t colour;
    std::string params;
  };
  // At 16 colours, indices 0 to 7 add to 30 or 40, and 8 to 15 add their excess over 8 to 90 or
  // 100: background 9 is 101.
  const Case cases[] = {
      {ColourDepth::kDirect, kForeground, 0x0A0B0C, "38;2;10;11;12"},
      {ColourDepth::kDirect, kBackground, 0xFFFFFF, "48;2;255;255;255"},
      {ColourDepth::kDirect, kBackground, 0x000000, "48;2;0;0;0"},
      {ColourDepth::k256, kForeground, 244, "38;5;244"},
      {ColourDepth::k256, kBackground, 16, "48;5;16"},
      {ColourDepth::k16, kForeground, 7, "37"},
      {ColourDepth::k16, kBackground, 0, "40"},
      {ColourDepth::k16, kForeground, 15, "97"},
      {ColourDepth::k16, kBackground, 9, "101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    std::string out;
    put_colour_param(out, c.depth, c.layer, c.colour);
    EXPECT_EQ(out, c.params);
    EXPECT_EQ(colour_param_length(c.depth, c.layer, c.colour), static_cast<int>(c.params.size()));
  }
}

}  // namespace
}  // namespace vorline::terminal::ansi
