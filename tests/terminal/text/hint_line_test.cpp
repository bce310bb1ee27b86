// The key hints on their spare row: only the changed tail is sent, and the presenter's
// cursor and colours are left as they were.

#include "terminal/text/hint_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ansi_grid.h"

namespace vorline::test {
namespace {

using terminal::HintLine;

TEST(HintLine, SendsTheChangedTailAndLeavesTheCursorAndColours) {
  AnsiGrid grid(40, 10);
  grid.feed("\x1b[4;6H\x1b[38;2;1;2;3m");  // a presenter's cursor and colour
  HintLine hint;
  std::string out;
  const std::vector<std::string> hints = {"box at 9,0", "box at 10,0", "box at 1,0", ""};
  std::size_t previous = 0;
  for (std::size_t i = 0; i < hints.size(); ++i) {
    out.clear();
    hint.draw(9, hints[i], 40, out);
    grid.feed(out);
    EXPECT_EQ(grid.text(9), hints[i]);
    EXPECT_EQ(grid.cursor_col(), 5);
    EXPECT_EQ(grid.cursor_row(), 3);
    EXPECT_EQ(grid.fg(), 0x010203u);
    if (i == 1) {
      EXPECT_LT(out.size(), previous) << "the whole line again";
    }
    previous = out.size();
  }
  out.clear();
  hint.draw(9, "", 40, out);
  EXPECT_EQ(out, "") << "unchanged";
  hint.draw(-1, "no room", 40, out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace vorline::test
