// The 80 x 25 text screen that console output writes into.

#include "kit/text_screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/sim_device.h"

namespace vorline::kit {
namespace {

// The page as a user reads it: each row without its trailing spaces.
std::vector<std::string> shown(const TextScreen& s) {
  std::vector<std::string> rows;
  for (int r = 0; r < kTextRows; ++r) {
    std::string row(s.row(r));
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// `count` lines "L0", "L1", ... each ended by CR LF.
std::string numbered_lines(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "L" + std::to_string(i) + "\r\n";
  return s;
}

// "L<first>" ... "L<last>", as the rows that show them.
std::vector<std::string> numbered_rows(int first, int last) {
  std::vector<std::string> rows;
  for (int i = first; i <= last; ++i) rows.push_back("L" + std::to_string(i));
  return rows;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::string& b) {
  a.push_back(b);
  return a;
}

struct WriteCase {
  const char* name;
  std::vector<std::string> writes;  // one write() call each
  std::vector<std::string> rows;    // the rows from the top; the rest are blank
  int cursor_col;
  int cursor_row;
  std::uint64_t scrolled = 0;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class TextScreenWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TextScreenWrite, ShowsTheConsoleOutput) {
  const WriteCase& c = GetParam();
  TextScreen s;
  for (const std::string& w : c.writes) s.write(w);
  std::vector<std::string> expected = c.rows;
  expected.resize(kTextRows);
  EXPECT_EQ(shown(s), expected);
  EXPECT_EQ(s.cursor_col(), c.cursor_col);
  EXPECT_EQ(s.cursor_row(), c.cursor_row);
  EXPECT_EQ(s.scrolled(), c.scrolled);
}

const std::string k79(79, 'x');
const std::string k80(80, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, TextScreenWrite,
    ::testing::Values(
        WriteCase{"cr_lf_starts_the_next_line", {"ab\r\ncd"}, {"ab", "cd"}, 2, 1},
        WriteCase{"lf_alone_keeps_the_column", {"ab\ncd"}, {"ab", "  cd"}, 4, 1},
        WriteCase{"cr_alone_writes_over_the_line", {"abc\rX"}, {"Xbc"}, 1, 0},
        WriteCase{"a_79_character_line_fits", {k79 + "\r\n" + "y"}, {k79, "y"}, 1, 1},
        WriteCase{"the_80th_character_moves_to_the_next_line", {k80 + "y\r\n"}, {k80, "y"}, 0, 2},
        WriteCase{"the_bottom_line_scrolls_the_page_up",
                  {numbered_lines(27)},
                  numbered_rows(3, 26),
                  0,
                  24,
                  3},
        WriteCase{"a_full_last_line_scrolls_at_its_end",
                  {numbered_lines(24) + k80},
                  numbered_rows(1, 23) + k80,
                  0,
                  24,
                  1},
        WriteCase{"erase_display_clears_and_homes", {"abc\r\ndef\x1b[2J"}, {}, 0, 0},
        WriteCase{"erase_display_split_across_writes", {"abc\x1b", "[2", "J", "z"}, {"z"}, 1, 0},
        WriteCase{"other_sequences_are_taken_in_and_show_nothing",
                  {"a\x1b[1;1Hb\x1b[Kc\x1b"
                   "7d\x1b[J"},
                  {"abcd"},
                  4,
                  0},
        WriteCase{"backspace_and_tab", {"ab\bc\r\n\tx\a"}, {"ac", "        x"}, 9, 1},
        WriteCase{"backspace_stops_at_the_left_edge", {"\b\bq"}, {"q"}, 1, 0}),
    [](const ::testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.name); });

TEST(TextScreen, FillBlanksThePageAndLeavesTheCursor) {
  TextScreen s;
  s.write("abc\r\nde");
  s.fill();
  EXPECT_EQ(shown(s), std::vector<std::string>(kTextRows));
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_EQ(s.cursor_row(), 1);
}

// The kit writes console output into the text screen of the display: after a mode change a
// 24-line picture fills rows 0 ... 23 and leaves the cursor on row 24, and every reprint
// scrolls the one before it off, so exactly one picture is on the screen.
TEST(KitTextScreen, EachReprintReplacesThePicture) {
  SimDevice device;
  Kit kit(device);
  kit.set_video_mode(kGraphicsMode);
  kit.set_video_mode(kColorTextMode);
  for (const char c : std::string("abc")) {
    std::string picture;
    for (int r = 0; r < 24; ++r) picture += std::string(79, c) + "\n";
    kit.print(picture);
    std::vector<std::string> expected(kTextRows, std::string(79, c));
    expected.back().clear();
    ASSERT_EQ(shown(kit.screen().text()), expected) << c;
    EXPECT_EQ(kit.screen().text().cursor_row(), 24);
  }
}

// The exit sequence on the text screen: the page cleared, then a line end, the title line
// and an empty line; a mode change brings the page back blank too.
TEST(KitTextScreen, ResetScreenAndModeChangesBlankThePage) {
  SimDevice device;
  Kit kit(device);
  kit.print("left over\n");
  kit.reset_screen();
  kit.print("\n");
  kit.print("TITLE\n\n");
  std::vector<std::string> expected(kTextRows);
  expected[1] = "TITLE";
  EXPECT_EQ(shown(kit.screen().text()), expected);
  EXPECT_EQ(kit.screen().text().cursor_row(), 3);
  EXPECT_EQ(device.console(), "left over\r\n\x1b[2J\r\nTITLE\r\n\r\n");

  kit.set_video_mode(kColorTextMode);
  EXPECT_EQ(shown(kit.screen().text()), std::vector<std::string>(kTextRows));
  EXPECT_EQ(kit.screen().text().cursor_row(), 0);
}

}  // namespace
}  // namespace vorline::kit
