#include "support/ansi_grid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/tmux_window.h"

namespace vorline::test {
namespace {

// The test terminal itself against tmux, on text that wraps, scrolls and erases: both end
// with the same glyphs and colours in every cell, so tests that read output through it
// read what a terminal would show.
TEST(AnsiGrid, AgreesWithTmuxOnTextAndErasing) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const int cols = 30, rows = 6;
  std::string bytes = "hello\r\nsecond line";
  bytes += "\x1b[3;25Hwraps past the edge";  // autowrap onto row 4
  // tmux does not report the colours of erased cells, so erasing is done in the default
  // colours and cells nothing was written to are compared by glyph only.
  bytes += "\x1b[K";            // erase to the end
  bytes += "\x1b[1;3H\x1b[2X";  // erase two characters
  bytes += "\x1b[2;5H\x1b[1K";  // erase from the start to the cursor
  bytes += "\x1b[38;2;1;2;3;48;2;200;0;0m";
  bytes += "\x1b[6;30H\xE2\x96\x80\xE2\x96\x84";  // bottom-right, then wrap and scroll
  bytes += "\x1b[0m\x1b[8G*\x1b[2d+\x1b[3C\x1b[2D-\x1b[A^";
  AnsiGrid mine(cols, rows);
  mine.feed(bytes);
  EXPECT_TRUE(mine.unknown().empty()) << mine.unknown().front();
  const auto lines = show_in_tmux(bytes, cols, rows);
  ASSERT_TRUE(lines.has_value()) << "tmux did not show the text";
  ASSERT_EQ(lines->size(), static_cast<std::size_t>(rows));
  AnsiGrid theirs(cols, rows);
  for (int r = 0; r < rows; ++r) {
    // tmux carries the colours from one line to the next.
    theirs.feed("\x1b[" + std::to_string(r + 1) + "H" + (*lines)[static_cast<std::size_t>(r)]);
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
      EXPECT_EQ(mine.at(c, r).glyph, theirs.at(c, r).glyph);
      if (!mine.at(c, r).written) continue;
      EXPECT_EQ(mine.at(c, r).fg, theirs.at(c, r).fg);
      EXPECT_EQ(mine.at(c, r).bg, theirs.at(c, r).bg);
    }
  }
}

}  // namespace
}  // namespace vorline::test
