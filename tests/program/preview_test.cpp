// The preview on the capture screen: beside the picture in a large window, the text Enter
// then shows and writes, after every kind of move and in every kind of presenter; over the
// picture on Tab in a small window, the picture back as it was on Tab again; and the window
// resized from large to small and back shows what a window of each size shows from the start.

#include <gtest/gtest.h>

#include "program/pty_program.h"

namespace vorline::test {
namespace {

// A terminal of each kind: its graphics, its keyboard, the first bytes of its picture.
struct Terminal {
  const char* name;
  PtyGraphics graphics;
  bool kitty_keys;
  const char* picture_bytes;
  const char* colours = "";  // VORLINE_COLOURS, where it is set
};
void PrintTo(const Terminal& t, std::ostream* os) { *os << t.name; }
const Terminal kBlocks{"blocks", PtyGraphics::kBlocks, false, "\xe2\x96"};
const Terminal kBlocks16{"blocks_16", PtyGraphics::kBlocks, false, "\xe2\x96", "16"};
const Terminal kSixel{"sixel", PtyGraphics::kSixel, false, "\x1bP"};
const Terminal kKitty{"kitty", PtyGraphics::kKitty, true, "\x1b_Ga=t"};
const Terminal kIterm{"iterm", PtyGraphics::kInlineImages, false, "\x1b]1337;File="};

// Keys as the terminal sends them: with the kitty protocol a press and its release.
std::string shift_key(const Terminal& t, char final_byte) {
  if (!t.kitty_keys) return std::string("\x1b[1;2") + final_byte;
  return std::string("\x1b[1;2") + final_byte + "\x1b[1;2:3" + final_byte;
}
std::string enter(const Terminal& t) { return t.kitty_keys ? kKittyEnter : "\r"; }
std::string tab(const Terminal& t) { return t.kitty_keys ? "\x1b[9u\x1b[9;1:3u" : "\t"; }

class PreviewTest : public PtyTest {
 protected:
  PtyOptions window(const Terminal& t, int cols, int rows) const {
    PtyOptions o = options(t.kitty_keys);
    o.cols = cols;
    o.rows = rows;
    o.graphics = t.graphics;
    if (t.graphics == PtyGraphics::kSixel) {
      o.xtversion = "XTerm(379)";
    }
    if (t.graphics == PtyGraphics::kInlineImages) {
      o.xtversion = "iTerm2 3.5.0";
    }
    if (*t.colours != '\0') {
      o.environment.push_back(std::string("VORLINE_COLOURS=") + t.colours);
    }
    if (t.graphics != PtyGraphics::kBlocks) {
      o.xpixel = cols * o.cell_w;
      o.ypixel = rows * o.cell_h;
    }
    return o;
  }

  // Waits until the program has sent nothing for a moment.
  static void settle(PtyProcess& p) {
    std::size_t size = p.output_size();
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(milliseconds(200));
      if (p.output_size() == size) return;
      size = p.output_size();
    }
  }

  // The 24 lines of 79 cells from (col, row), each ended by CR LF as the file ends them.
  static std::string lines_at(const AnsiGrid& grid, int col, int row) {
    std::string text;
    for (int r = row; r < row + 24; ++r) {
      for (int c = col; c < col + 79; ++c) {
        const char32_t g = grid.at(c, r).glyph;
        text += g < 0x80 ? static_cast<char>(g) : '#';
      }
      text += "\r\n";
    }
    return text;
  }

  // The row from which 24 lines of the picture's text (none of it spaces: every index of
  // the test picture prints as i, g or $) stand at `col`; nothing if they stand nowhere.
  static std::optional<int> text_rows_at(const AnsiGrid& grid, int col) {
    const auto is_text = [&](int r) {
      for (int c = col; c < col + 79; ++c) {
        const char32_t g = grid.at(c, r).glyph;
        if (g != U'i' && g != U'g' && g != U'$') return false;
      }
      return true;
    };
    for (int r = 0; r + 24 <= grid.rows(); ++r) {
      int run = 0;
      while (run < 24 && is_text(r + run)) ++run;
      if (run == 24) return r;
    }
    return std::nullopt;
  }

  // Enter, then the text mode screen once it is up (the mouse modes off) and quiet.
  static std::string text_after_enter(PtyProcess& p, const Terminal& t, int cols, int rows) {
    p.send(enter(t));
    for (int i = 0; i < 50 && !p.modes().mouse_modes.empty(); ++i) {
      std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_TRUE(p.modes().mouse_modes.empty()) << "still on the capture screen";
    settle(p);
    return lines_at(screen_of(p, cols, rows), 0, 0);
  }

  // The first cell where two screens differ, or empty when every cell is the same.
  static std::string first_difference(const AnsiGrid& a, const AnsiGrid& b) {
    for (int r = 0; r < a.rows(); ++r) {
      for (int c = 0; c < a.cols(); ++c) {
        const AnsiCell& x = a.at(c, r);
        const AnsiCell& y = b.at(c, r);
        if (x.glyph != y.glyph || x.fg != y.fg || x.bg != y.bg) {
          return "cell " + std::to_string(c) + "," + std::to_string(r) + ": " + a.text(r) + " / " +
                 b.text(r);
        }
      }
    }
    return {};
  }
};

struct BesideCase {
  const char* name;
  Terminal terminal;
  int cols;
  int rows;
  std::vector<std::string> (*sends)(const Terminal&);
};
void PrintTo(const BesideCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> no_moves(const Terminal&) { return {}; }
std::vector<std::string> arrows(const Terminal& t) {
  // Right held as autorepeat (or one press held under the kitty protocol), then Shift+Down.
  std::vector<std::string> keys;
  if (t.kitty_keys) {
    keys.push_back("\x1b[C");
    keys.push_back("\x1b[1;1:3C");
  } else {
    for (int i = 0; i < 6; ++i) keys.push_back("\x1b[C");
  }
  keys.push_back(shift_key(t, 'B'));
  return keys;
}
std::vector<std::string> a_click(const Terminal&) {
  // Cell (60, 30) is inside the picture in each presenter's layout at 200 x 60.
  return {"\x1b[<0;61;31M", "\x1b[<0;61;31m"};
}

class PreviewBeside : public PreviewTest, public testing::WithParamInterface<BesideCase> {};

TEST_P(PreviewBeside, ThePreviewIsTheTextEnterThenShowsAndWrites) {
  const BesideCase& c = GetParam();
  const Terminal& t = c.terminal;
  PtyProcess p(window(t, c.cols, c.rows));
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  ASSERT_TRUE(p.wait_for(t.picture_bytes, *entered));
  settle(p);
  for (const std::string& bytes : c.sends(t)) {
    p.send(bytes);
    std::this_thread::sleep_for(milliseconds(60));
  }
  settle(p);
  const AnsiGrid capture = screen_of(p, c.cols, c.rows);
  // The preview stands in the window's right 79 columns, clear of the picture, or below the
  // picture in the middle of the window.
  const int col = c.cols >= 160 ? c.cols - 79 : (c.cols - 79) / 2;
  const std::optional<int> top = text_rows_at(capture, col);
  ASSERT_TRUE(top) << rows_shown(capture, c.rows);
  const std::string preview = lines_at(capture, col, *top);
  EXPECT_EQ(capture.at(col - 1, *top).glyph, U' ') << "no gap before the preview";

  const std::string text = text_after_enter(p, t, c.cols, c.rows);
  EXPECT_EQ(preview, text);
  const std::optional<BoxAt> box = find_box(preview, 8, false, 0);
  ASSERT_TRUE(box) << "not the text of any box";
  EXPECT_EQ(box->x != 0 || box->y != 0, !c.sends(t).empty()) << "where the moves took the box";
  let_go();
  p.send(enter(t));
  ASSERT_TRUE(p.wait_exit());
  EXPECT_EQ(read_file(text_path()), preview);
  expect_restored(p);
}

const BesideCase kBesideCases[] = {
    {"blocks_at_the_start", kBlocks, 200, 60, no_moves},
    {"blocks_after_arrows", kBlocks, 200, 60, arrows},
    {"blocks_after_a_click", kBlocks, 200, 60, a_click},
    {"sixel_after_arrows", kSixel, 200, 60, arrows},
    {"sixel_after_a_click", kSixel, 200, 60, a_click},
    {"kitty_after_arrows", kKitty, 200, 60, arrows},
    {"iterm_after_a_click", kIterm, 200, 60, a_click},
    {"blocks_in_16_colours_after_arrows", kBlocks16, 200, 60, arrows},
    // Room below the picture, not beside it.
    {"blocks_below_after_arrows", kBlocks, 100, 60, arrows},
};
INSTANTIATE_TEST_SUITE_P(Terminals, PreviewBeside, testing::ValuesIn(kBesideCases),
                         [](const testing::TestParamInfo<BesideCase>& i) {
                           return std::string(i.param.name);
                         });

// Where the window has no room beside the picture, Tab shows the preview where text mode
// shows its text, the preview follows the box there, and Tab again gives the picture back.
class PreviewOver : public PreviewTest, public testing::WithParamInterface<Terminal> {};

TEST_P(PreviewOver, TabShowsItOverThePictureAndTabAgainGivesThePictureBack) {
  const Terminal& t = GetParam();
  constexpr int kCols = 80;
  constexpr int kRows = 24;
  PtyProcess p(window(t, kCols, kRows));
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  ASSERT_TRUE(p.wait_for(t.picture_bytes, *entered));
  settle(p);
  const AnsiGrid before = screen_of(p, kCols, kRows);
  EXPECT_FALSE(text_rows_at(before, 0)) << "a preview without Tab";

  p.send(tab(t));
  settle(p);
  const AnsiGrid over = screen_of(p, kCols, kRows);
  EXPECT_EQ(text_rows_at(over, 0), 0) << rows_shown(over, kRows);

  std::size_t mark = p.output_size();
  p.send(tab(t));
  settle(p);
  const AnsiGrid back = screen_of(p, kCols, kRows);
  EXPECT_EQ(first_difference(before, back), "");
  // The pixels come back whole, not only the cells the text covered.
  EXPECT_NE(p.output().find(t.picture_bytes, mark), std::string::npos);

  // Over the picture again, it follows the box as it moves.
  p.send(tab(t));
  settle(p);
  for (const std::string& bytes : arrows(t)) {
    p.send(bytes);
    std::this_thread::sleep_for(milliseconds(60));
  }
  settle(p);
  const AnsiGrid moved = screen_of(p, kCols, kRows);
  ASSERT_EQ(text_rows_at(moved, 0), 0) << rows_shown(moved, kRows);
  const std::string preview = lines_at(moved, 0, 0);
  EXPECT_NE(preview, lines_at(over, 0, 0)) << "the preview stayed where the box was";
  EXPECT_EQ(text_after_enter(p, t, kCols, kRows), preview);
  let_go();
  p.send(enter(t));
  ASSERT_TRUE(p.wait_exit());
  EXPECT_EQ(read_file(text_path()), preview);
  expect_restored(p);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PreviewOver,
                         testing::Values(kBlocks, kBlocks16, kSixel, kKitty, kIterm),
                         [](const testing::TestParamInfo<Terminal>& i) {
                           return std::string(i.param.name);
                         });

// A window made small and large again shows at each size what a window of that size shows
// from the start: the preview goes with the room and comes back with it.
TEST_F(PreviewTest, AResizeFromLargeToSmallAndBackShowsWhatEachSizeShows) {
  const auto first_screen = [&](int cols, int rows) {
    PtyProcess p(window(kBlocks, cols, rows));
    wait_capture_screen(p);
    settle(p);
    AnsiGrid grid = screen_of(p, cols, rows);
    p.send("\x1b");
    EXPECT_TRUE(p.wait_exit());
    return grid;
  };
  const AnsiGrid large = first_screen(200, 60);
  const AnsiGrid small = first_screen(80, 24);
  ASSERT_TRUE(text_rows_at(large, 200 - 79));

  PtyProcess p(window(kBlocks, 200, 60));
  wait_capture_screen(p);
  settle(p);
  EXPECT_EQ(first_difference(screen_of(p, 200, 60), large), "");
  std::size_t mark = p.output_size();
  p.resize(80, 24);
  ASSERT_TRUE(p.wait_for("\x1b[2J", mark));
  settle(p);
  EXPECT_EQ(first_difference(screen_of(p, 80, 24), small), "");
  mark = p.output_size();
  p.resize(200, 60);
  ASSERT_TRUE(p.wait_for("\x1b[2J", mark));
  settle(p);
  EXPECT_EQ(first_difference(screen_of(p, 200, 60), large), "");
  // Where it has room, Tab hides it, the picture taking the whole window, and shows it again.
  p.send("\t");
  settle(p);
  const AnsiGrid hidden = screen_of(p, 200, 60);
  EXPECT_FALSE(text_rows_at(hidden, 200 - 79)) << rows_shown(hidden, 60);
  const auto shown = hidden.at(150, 30).top();
  EXPECT_TRUE(shown && *shown) << "the picture did not take the window";
  p.send("\t");
  settle(p);
  EXPECT_EQ(first_difference(screen_of(p, 200, 60), large), "");
  p.send("\x1b");
  ASSERT_TRUE(p.wait_exit());
  expect_restored(p);
}

}  // namespace
}  // namespace vorline::test
