// The preview's lines at their cell: a redraw writes only the cells that changed, leaves the
// presenter's cursor and colours as they were, keeps inside the window, and shows nothing a
// terminal would act on.

#include "terminal/text/preview_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ansi_grid.h"

namespace vorline::test {
namespace {

using terminal::PreviewPane;

constexpr const char* kColours = "\x1b[38;2;170;170;170;48;2;0;0;0m";

// The cells a draw wrote, as "col,row" in order, read from a grid that saw only that draw.
std::vector<std::string> written(const std::string& bytes, int cols, int rows) {
  AnsiGrid grid(cols, rows);
  grid.feed(bytes);
  std::vector<std::string> cells;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (grid.at(c, r).written) {
        cells.push_back(std::to_string(c) + "," + std::to_string(r));
      }
    }
  }
  return cells;
}

struct Draw {
  std::string text;
  int col;
  int row;
};

struct PaneCase {
  const char* name;
  int cols;
  int rows;
  std::vector<Draw> draws;
  std::vector<std::string> shown;        // the window's rows after the last draw
  std::vector<std::string> last_writes;  // the cells the last draw wrote
};
void PrintTo(const PaneCase& c, std::ostream* os) { *os << c.name; }

class PreviewPanes : public ::testing::TestWithParam<PaneCase> {};

TEST_P(PreviewPanes, WritesOnlyWhatChanged) {
  const PaneCase& c = GetParam();
  AnsiGrid grid(c.cols, c.rows);
  grid.feed("\x1b[2;3H\x1b[38;2;1;2;3m");  // a presenter's cursor and colour
  PreviewPane pane;
  std::string out;
  for (const Draw& d : c.draws) {
    out.clear();
    pane.draw(d.text, d.col, d.row, c.cols, c.rows, kColours, out);
    grid.feed(out);
    EXPECT_EQ(grid.cursor_col(), 2);
    EXPECT_EQ(grid.cursor_row(), 1);
    EXPECT_EQ(grid.fg(), 0x010203u);
  }
  for (int r = 0; r < c.rows; ++r) {
    EXPECT_EQ(grid.text(r), c.shown[static_cast<std::size_t>(r)]) << "row " << r;
  }
  EXPECT_EQ(written(out, c.cols, c.rows), c.last_writes);
  EXPECT_TRUE(grid.unknown().empty());
}

const PaneCase kPaneCases[] = {
    {"first draw: every line at its cell",
     8,
     4,
     {{"ab\ncd\n", 5, 1}},
     {"", "     ab", "     cd", ""},
     {"5,1", "6,1", "5,2", "6,2"}},
    {"one character changed",
     8,
     4,
     {{"abc\ndef\n", 1, 0}, {"abc\ndXf\n", 1, 0}},
     {" abc", " dXf", "", ""},
     {"2,1"}},
    {"the same text again: nothing",
     8,
     4,
     {{"ab\n", 0, 0}, {"ab\n", 0, 0}},
     {"ab", "", "", ""},
     {}},
    {"the middle of a line, its ends kept",
     10,
     2,
     {{"aaaaaa\n", 0, 0}, {"abbbba\n", 0, 0}},
     {"abbbba", ""},
     {"1,0", "2,0", "3,0", "4,0"}},
    {"moved: every line at the new cell",
     8,
     4,
     {{"ab\n", 0, 0}, {"ab\n", 3, 2}},
     {"ab", "", "   ab", ""},
     {"3,2", "4,2"}},
    {"cut at the window's right edge and bottom row",
     6,
     2,
     {{"abcdef\nghijkl\nmnopqr\n", 3, 0}},
     {"   abc", "   ghi"},
     {"3,0", "4,0", "5,0", "3,1", "4,1", "5,1"}},
    {"control bytes and bytes above 0x7e shown as ?",
     8,
     2,
     {{std::string("a\x1b[2Jb\x7f\n", 7), 0, 0}},
     {"a?[2Jb?", ""},
     {"0,0", "1,0", "2,0", "3,0", "4,0", "5,0", "6,0"}},
    // A box moved sideways: the line moves in the terminal (CSI P or CSI @ at its start,
    // where it ends at the window's edge) and only what comes in is sent.
    {"moved left at the window's edge: its start deleted, its new end sent",
     24,
     2,
     {{"abcdefghijklmnopqrst\n", 4, 0}, {"bcdefghijklmnopqrstu\n", 4, 0}},
     {"    bcdefghijklmnopqrstu", ""},
     {"23,0"}},
    {"moved right at the window's edge: blanks inserted at its start, the new start sent",
     24,
     2,
     {{"abcdefghijklmnopqrst\n", 4, 0}, {"XYabcdefghijklmnopqr\n", 4, 0}},
     {"    XYabcdefghijklmnopqr", ""},
     {"4,0", "5,0"}},
    {"moved left, not at the window's edge: the changed characters written",
     26,
     2,
     {{"abcdefghijklmnopqrst\n", 4, 0}, {"bcdefghijklmnopqrstu\n", 4, 0}},
     {"    bcdefghijklmnopqrstu", ""},
     {"4,0",  "5,0",  "6,0",  "7,0",  "8,0",  "9,0",  "10,0", "11,0", "12,0", "13,0",
      "14,0", "15,0", "16,0", "17,0", "18,0", "19,0", "20,0", "21,0", "22,0", "23,0"}},
    {"outside the window: nothing", 4, 2, {{"ab\n", 4, 0}}, {"", ""}, {}},
    {"empty: nothing", 4, 2, {{"", 0, 0}}, {"", ""}, {}},
};
INSTANTIATE_TEST_SUITE_P(Table, PreviewPanes, ::testing::ValuesIn(kPaneCases),
                         [](const ::testing::TestParamInfo<PaneCase>& i) {
                           std::string name;
                           for (const char ch : std::string(i.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                           }
                           return name;
                         });

TEST(PreviewPane, ForgottenItDrawsEveryLineAgain) {
  PreviewPane pane;
  std::string out;
  pane.draw("ab\ncd\n", 0, 0, 8, 4, kColours, out);
  out.clear();
  pane.forget();
  pane.draw("ab\ncd\n", 0, 0, 8, 4, kColours, out);
  EXPECT_EQ(written(out, 8, 4), (std::vector<std::string>{"0,0", "1,0", "0,1", "1,1"}));
}

}  // namespace
}  // namespace vorline::test
