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

// The hint line carries the text file's name as the user typed it: UTF-8 as itself, anything
// a terminal acts on made visible, cut at whole characters.
struct HintNameCase {
  const char* name;
  std::string hint;
  int cols;
  std::string shown;  // the row as the terminal shows it
};

void PrintTo(const HintNameCase& c, std::ostream* os) { *os << c.name; }

class HintNames : public ::testing::TestWithParam<HintNameCase> {};

TEST_P(HintNames, ShowsTheNameAsItselfAndNothingThatActsOnTheTerminal) {
  const HintNameCase& c = GetParam();
  AnsiGrid grid(c.cols, 10);
  grid.feed("\x1b[4;2H");
  HintLine hint;
  std::string out;
  hint.draw(9, c.hint, c.cols, out);
  grid.feed(out);
  EXPECT_EQ(grid.text(9), c.shown);
  EXPECT_FALSE(grid.alternate());
  EXPECT_EQ(grid.cursor_row(), 3);
  EXPECT_EQ(grid.cursor_col(), 1);
  for (const char* sequence : {"\x1b]", "\x1b[31m", "\x1b[2J"}) {
    EXPECT_EQ(out.find(sequence), std::string::npos) << "sent from the name";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, HintNames,
    ::testing::Values(
        HintNameCase{"utf8_name", "Enter writes caf\xc3\xa9.txt", 40,
                     "Enter writes caf\xc3\xa9.txt"},
        HintNameCase{"title_and_colour_sequence", "Enter writes x\x1b]2;pwned\a\x1b[31mRED.txt", 60,
                     "Enter writes x\\033]2;pwned\\a\\033[31mRED.txt"},
        HintNameCase{"erase_display", "Enter writes \x1b[2J.txt", 40, "Enter writes \\033[2J.txt"},
        HintNameCase{"invalid_utf8", "Enter writes caf\xe9.txt", 40, "Enter writes caf\\351.txt"},
        HintNameCase{"cut_at_a_whole_character", "ab\xc3\xa9\xc3\xa9", 3, "ab\xc3\xa9"},
        HintNameCase{"an_item_that_does_not_fit_goes_whole", "box at 9,0  Shift/Ctrl  click", 16,
                     "box at 9,0"},
        HintNameCase{"the_items_that_fit_stay", "a  bb  ccc  dddd  e", 12, "a  bb  ccc"},
        HintNameCase{"an_item_that_ends_at_the_edge_stays", "a  bb  ccc  dddd  e", 10,
                     "a  bb  ccc"},
        HintNameCase{"the_last_item_is_cut_at_characters", "U/D detail  Enter writes art.txt", 25,
                     "U/D detail  Enter writes"},
        HintNameCase{"wide_characters_take_two_columns", "a\xe6\x97\xa5\xe6\x9c\xac", 4,
                     "a\xe6\x97\xa5"}),
    [](const ::testing::TestParamInfo<HintNameCase>& p) { return std::string(p.param.name); });

// Only the changed tail is sent, also after a name of several bytes a character.
TEST(HintLine, ChangedTailAfterAUtf8NameLandsInItsColumn) {
  AnsiGrid grid(40, 10);
  HintLine hint;
  std::string out;
  hint.draw(9, "caf\xc3\xa9 detail 8", 40, out);
  grid.feed(out);
  out.clear();
  hint.draw(9, "caf\xc3\xa9 detail 7", 40, out);
  grid.feed(out);
  EXPECT_EQ(grid.text(9), "caf\xc3\xa9 detail 7");
  EXPECT_LT(out.size(), std::string("caf\xc3\xa9 detail 7").size() + 8) << "the whole line again";
}

// A box move changes the digits in the middle of the capture hint: a line of the same width
// gets only its changed middle, and the text after it stays where it is.
TEST(HintLine, AChangeInTheMiddleSendsOnlyTheMiddle) {
  AnsiGrid grid(60, 10);
  HintLine hint;
  std::string out;
  const std::vector<std::string> hints = {
      "box at 12,40  Shift+arrows 8  caf\xc3\xa9", "box at 13,40  Shift+arrows 8  caf\xc3\xa9",
      "box at 13,41  Shift+arrows 8  caf\xc3\xa9", "box at 9,41  Shift+arrows 8  caf\xc3\xa9"};
  for (std::size_t i = 0; i < hints.size(); ++i) {
    out.clear();
    hint.draw(9, hints[i], 60, out);
    grid.feed(out);
    EXPECT_EQ(grid.text(9), hints[i]) << i;
    if (i == 1 || i == 2) {
      EXPECT_EQ(out.find("Shift"), std::string::npos) << "the unchanged tail sent again";
    }
  }
  EXPECT_NE(out.find("Shift"), std::string::npos) << "a narrower line needs its tail again";
}

}  // namespace
}  // namespace vorline::test
