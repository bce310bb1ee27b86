// The text screen as the terminal shows it on the alternate screen: at every window size,
// with room for the key hints or not, in each colour depth, sending only what changed.

#include "terminal/text/text_presenter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/text_screen.h"
#include "support/ansi_grid.h"

namespace vorline::test {
namespace {

using terminal::CellGeometry;
using terminal::TextPresenter;

constexpr std::uint32_t kGrey = 0xAAAAAA;
constexpr std::uint32_t kBlack = 0x000000;

// 25 rows, each its number repeated across: "0000...", "1111...", ... "4444..."; the last
// row stops a column short, as a full one would scroll the page.
kit::TextScreen numbered_screen() {
  kit::TextScreen s;
  for (int r = 0; r < kit::kTextRows; ++r) {
    const int width = r + 1 < kit::kTextRows ? kit::kTextColumns : kit::kTextColumns - 1;
    s.write(std::string(static_cast<std::size_t>(width), static_cast<char>('0' + r % 10)));
  }
  return s;
}

char32_t numbered_glyph(int col, int row) {
  if (row + 1 == kit::kTextRows && col + 1 == kit::kTextColumns) return U' ';
  return static_cast<char32_t>('0' + row % 10);
}

struct WindowCase {
  int cols;
  int rows;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.cols << 'x' << c.rows; }

class TextPresenterWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TextPresenterWindow, ShowsTheTopLeftOfTheScreenAndHintsOnlyOnASpareRow) {
  const WindowCase w = GetParam();
  TextPresenter presenter;
  presenter.resize(CellGeometry{w.cols, w.rows});
  std::string out;
  presenter.draw(numbered_screen(), "ESC quits", out);
  AnsiGrid grid(w.cols, w.rows);
  grid.feed(out);
  for (int r = 0; r < w.rows; ++r) {
    for (int c = 0; c < w.cols; ++c) {
      const AnsiCell& cell = grid.at(c, r);
      if (r < kit::kTextRows && c < kit::kTextColumns) {
        // A cell of the text screen, in its colours; lines are cut, never wrapped.
        ASSERT_EQ(cell.glyph, numbered_glyph(c, r)) << c << "," << r;
        ASSERT_EQ(cell.fg, kGrey);
        ASSERT_EQ(cell.bg, kBlack);
      } else if (r == kit::kTextRows && c < 9) {
        ASSERT_EQ(cell.glyph, static_cast<char32_t>("ESC quits"[c])) << c;
        ASSERT_FALSE(cell.fg || cell.bg) << "hint not in the default colours";
      } else {
        ASSERT_FALSE(cell.written) << "written outside the screen and the hint: " << c << "," << r;
      }
    }
  }
  EXPECT_TRUE(grid.unknown().empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, TextPresenterWindow,
                         ::testing::Values(WindowCase{80, 24}, WindowCase{80, 25},
                                           WindowCase{100, 26}, WindowCase{100, 40},
                                           WindowCase{60, 20}, WindowCase{1, 1}),
                         [](const ::testing::TestParamInfo<WindowCase>& p) {
                           return std::to_string(p.param.cols) + "x" + std::to_string(p.param.rows);
                         });

// Light grey on black in each colour depth, read back as a terminal of that depth shows it:
// 24-bit as it always was; at 256 colours the nearest ramp grey and the cube's black; at 16
// the standard colours 7 and 0, which the Linux console (bold for bright, 8 backgrounds)
// shows the same. One way of naming colours only, and the hint in the default colours.
struct DepthCase {
  const char* name;
  terminal::ColourDepth depth;
  bool linux_console;
  const char* sgr;  // what sets the colours
  unsigned form;
  std::uint32_t fg;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class TextPresenterDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(TextPresenterDepth, ShowsLightGreyOnBlackInTheTerminalsColours) {
  const DepthCase& c = GetParam();
  TextPresenter presenter;
  presenter.set_colour_depth(c.depth);
  presenter.resize(CellGeometry{80, 26});
  std::string out;
  presenter.draw(numbered_screen(), "ESC quits", out);
  EXPECT_NE(out.find(c.sgr), std::string::npos) << out.substr(0, 40);
  AnsiGrid grid(80, 26, c.linux_console);
  grid.feed(out);
  EXPECT_EQ(grid.colour_forms(), c.form);
  for (int r = 0; r < kit::kTextRows; ++r) {
    for (int col = 0; col < kit::kTextColumns; ++col) {
      ASSERT_EQ(grid.at(col, r).fg, c.fg) << col << "," << r;
      ASSERT_EQ(grid.at(col, r).bg, kBlack) << col << "," << r;
    }
  }
  EXPECT_EQ(grid.text(kit::kTextRows), "ESC quits");
  EXPECT_FALSE(grid.at(0, kit::kTextRows).fg || grid.at(0, kit::kTextRows).bg);
  EXPECT_TRUE(grid.unknown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TextPresenterDepth,
    ::testing::Values(DepthCase{"direct", terminal::ColourDepth::kDirect, false,
                                "\x1b[38;2;170;170;170;48;2;0;0;0m", AnsiGrid::kDirectForm, kGrey},
                      DepthCase{"indexed_256", terminal::ColourDepth::k256, false,
                                "\x1b[38;5;248;48;5;16m", AnsiGrid::kIndexedForm, 0xA8A8A8},
                      DepthCase{"basic_16", terminal::ColourDepth::k16, false, "\x1b[37;40m",
                                AnsiGrid::kBasicForm, kGrey},
                      DepthCase{"linux_console_16", terminal::ColourDepth::k16, true, "\x1b[37;40m",
                                AnsiGrid::kBasicForm, kGrey}),
    [](const ::testing::TestParamInfo<DepthCase>& p) { return std::string(p.param.name); });

// A depth decided after a draw sends every row again, in the new colours.
TEST(TextPresenter, ANewDepthRedrawsEveryRow) {
  TextPresenter presenter;
  presenter.resize(CellGeometry{80, 25});
  std::string out;
  presenter.draw(numbered_screen(), "", out);
  out.clear();
  presenter.set_colour_depth(terminal::ColourDepth::k16);
  presenter.draw(numbered_screen(), "", out);
  AnsiGrid grid(80, 25);
  grid.feed(out);
  EXPECT_EQ(grid.colour_forms(), AnsiGrid::kBasicForm);
  for (int r = 0; r < kit::kTextRows; ++r) {
    EXPECT_EQ(grid.at(0, r).glyph, numbered_glyph(0, r)) << r;
  }
}

TEST(TextPresenter, SendsOnlyTheRowsThatChanged) {
  TextPresenter presenter;
  presenter.resize(CellGeometry{80, 30});
  kit::TextScreen s = numbered_screen();
  std::string out;
  presenter.draw(s, "hint", out);
  out.clear();
  presenter.draw(s, "hint", out);
  EXPECT_EQ(out, "") << "nothing changed";

  // One row changes: one row is sent, and the hint, which did not change, is not.
  s.write("\rchanged");
  std::string row(s.row(24));
  row.erase(row.find_last_not_of(' ') + 1);
  presenter.draw(s, "hint", out);
  EXPECT_EQ(out.find("hint"), std::string::npos);
  AnsiGrid grid(80, 30);
  grid.feed(out);
  for (int r = 0; r < 30; ++r) {
    EXPECT_EQ(grid.text(r), r == 24 ? row : "") << r;
  }
}

}  // namespace
}  // namespace vorline::test
