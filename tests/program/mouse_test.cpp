// The mouse in a pseudo-terminal: clicks, drags and the wheel put the box where they say.

#include <gtest/gtest.h>

#include "program/pty_program.h"

namespace vorline::test {
namespace {

// The mouse on the capture screen, as terminals report it in the SGR encoding: clicks where
// each presenter (blocks, sixel, kitty graphics, iTerm2 inline images) shows the picture in
// windows of several sizes, a drag, and the wheel. The box's place is read back from the hint
// line and from the file the grab writes.
std::string mouse_report(int button, int col, int row, bool release = false) {
  // Cells count from 0 here and from 1 on the wire.
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" +
         std::to_string(row + 1) + (release ? "m" : "M");
}
std::string click(int col, int row) {
  return mouse_report(0, col, row) + mouse_report(0, col, row, true);
}

struct MouseCase {
  const char* name;
  PtyGraphics graphics;
  int cols;
  int rows;
  std::vector<std::string> sends;  // each followed by a pause
  int x;
  int y;
};
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MousePlaces : public PtyTest, public testing::WithParamInterface<MouseCase> {};

// What the emulated terminal names itself, and bytes of the first picture it is sent (for
// kitty graphics its placement, after the image and the mouse modes).
struct PixelTerminal {
  PtyGraphics graphics;
  const char* xtversion;  // empty: the harness's own answer for that kind
  const char* drawn;
};
constexpr PixelTerminal kPixelTerminals[] = {
    {PtyGraphics::kBlocks, "", "\xe2\x96"},
    {PtyGraphics::kSixel, "XTerm(379)", "\x1bP"},
    {PtyGraphics::kKitty, "kitty(0.26.5)", "\x1b_Ga=p"},
    {PtyGraphics::kInlineImages, "", "\x1b]1337;File="},
};
const PixelTerminal& pixel_terminal(PtyGraphics g) {
  return *std::find_if(std::begin(kPixelTerminals), std::end(kPixelTerminals),
                       [g](const PixelTerminal& t) { return t.graphics == g; });
}

TEST_P(MousePlaces, TheBoxGoesWhereTheMouseSays) {
  const MouseCase& c = GetParam();
  PtyOptions o = options(false);
  o.cols = c.cols;
  o.rows = c.rows;
  o.graphics = c.graphics;
  const PixelTerminal& terminal = pixel_terminal(c.graphics);
  if (c.graphics != PtyGraphics::kBlocks) {
    o.xtversion = terminal.xtversion;
    o.xpixel = c.cols * o.cell_w;
    o.ypixel = c.rows * o.cell_h;
  }
  PtyProcess p(o);
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  ASSERT_TRUE(p.wait_for(terminal.drawn, *entered));
  ASSERT_EQ(p.modes().mouse_modes, kMouseModes);
  for (const std::string& bytes : c.sends) {
    p.send(bytes);
    std::this_thread::sleep_for(milliseconds(150));
  }
  // The place ends at the next item's two spaces, or at the line's end where the window
  // is too narrow for the items after it.
  const std::string at = "box at " + std::to_string(c.x) + "," + std::to_string(c.y);
  const AnsiGrid grid = screen_of(p, c.cols, c.rows);
  bool told = false;
  for (int r = 0; r < c.rows && !told; ++r) {
    const std::string line = grid.text(r);
    const std::size_t found = line.find(at);
    told = found != std::string::npos &&
           (found + at.size() == line.size() || line.compare(found + at.size(), 2, "  ") == 0);
  }
  EXPECT_TRUE(told) << rows_shown(grid, c.rows);
  std::size_t mark = p.output_size();
  p.send("\r");
  const std::string want = expected_text(c.x, c.y, 8, false, 0);
  EXPECT_EQ(wait_text(p, mark, c.cols, c.rows), want);
  EXPECT_TRUE(p.modes().mouse_modes.empty()) << "mouse still reported in text mode";
  // A report that arrives in text mode all the same (sent before the modes went off) is
  // neither a key nor a move: Enter still writes the same grab.
  p.send(click(c.cols / 2, c.rows / 2) + mouse_report(65, 1, 1));
  std::this_thread::sleep_for(milliseconds(150));
  let_go();
  p.send("\r");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(read_file(text_path()), want);
  expect_restored(p);
}

// Each click's cell is under the box's centre after it, the box's corner 39 left and 24 up
// from it, clamped; the pixel under the cell is worked out from where the window puts the
// picture (in the comments: window cells, the picture's extent, the pixel).
const MouseCase kMouseCases[] = {
    // 100 x 40 blocks: the picture is 100 x 75 half-cell sub-pixels from sub-pixel row 1.
    // Cell (50, 19): sub-pixel (50.5, 39) is pixel (161, 101).
    {"blocks_100x40_centre", PtyGraphics::kBlocks, 100, 40, {click(50, 19)}, 122, 77},
    // Cell (20, 10): pixel (65, 53); cell (80, 30): pixel (257, 160).
    {"blocks_100x40_left_then_right",
     PtyGraphics::kBlocks,
     100,
     40,
     {click(20, 10), click(80, 30)},
     218,
     136},
    // The top-left cell (pixel (1, 0)) puts the box in the corner it starts in; a click
    // on the hint row below the picture moves nothing.
    {"blocks_100x40_corner_then_below_the_picture",
     PtyGraphics::kBlocks,
     100,
     40,
     {click(20, 10), click(0, 0), click(50, 38)},
     0,
     0},
    // 80 x 24 blocks: 59 x 44 sub-pixels from column 10. Cell (39, 11): pixel (160, 104).
    {"blocks_80x24_centre", PtyGraphics::kBlocks, 80, 24, {click(39, 11)}, 121, 80},
    // Cell (15, 3): pixel (29, 31); cell (60, 20): pixel (273, 186), clamped at the bottom;
    // cell (5, 5) is in the black margin left of the picture.
    {"blocks_80x24_near_corners_and_the_margin",
     PtyGraphics::kBlocks,
     80,
     24,
     {click(15, 3), click(60, 20), click(5, 5)},
     234,
     152},
    // Sixel in 100 x 40 cells of 10 x 20: 960 x 720 from window pixel (20, 20), 3 x 3.6 a
    // pixel. Cell (50, 19)'s centre (505, 390): pixel (161, 103).
    {"sixel_100x40_centre", PtyGraphics::kSixel, 100, 40, {click(50, 19)}, 122, 79},
    // Cell (70, 25): pixel (228, 136); cell (1, 0) is outside the picture.
    {"sixel_100x40_right_and_outside",
     PtyGraphics::kSixel,
     100,
     40,
     {click(70, 25), click(1, 0)},
     189,
     112},
    // Cell (90, 35): pixel (295, 191), clamped to the far corner.
    {"sixel_100x40_far_corner", PtyGraphics::kSixel, 100, 40, {click(90, 35)}, 240, 152},
    // 160 x 60 cells, the preview below the picture in the bottom 24 rows: the picture's
    // 160 x 34 cells hold 640 x 480 from window pixel (480, 80), 2 x 2.4 a pixel. Cell
    // (80, 16): pixel (162, 104); cell (100, 23): pixel (262, 162); cell (80, 45) is on the
    // preview.
    {"sixel_160x60_centre", PtyGraphics::kSixel, 160, 60, {click(80, 16)}, 123, 80},
    {"sixel_160x60_lower_right_then_the_preview",
     PtyGraphics::kSixel,
     160,
     60,
     {click(100, 23), click(80, 45)},
     223,
     138},
    // Kitty graphics in 100 x 40 cells of 10 x 20: the rows above the hint row are the room,
    // 960 x 720 from window pixel (20, 30), 3 x 3.6 a pixel. Cell (50, 19)'s centre
    // (505, 390): pixel (161, 100); cell (10, 35)'s (105, 710): pixel (28, 189), clamped at
    // the bottom.
    {"kitty_100x40_centre", PtyGraphics::kKitty, 100, 40, {click(50, 19)}, 122, 76},
    {"kitty_100x40_lower_left", PtyGraphics::kKitty, 100, 40, {click(10, 35)}, 0, 152},
    // 80 x 24 cells keep two hint rows: 800 x 440 px of room, too low for 2 x 2.4, so 320 x
    // 240 from (240, 100). Cell (40, 12)'s centre (405, 250): pixel (165, 125); cell (5, 12)
    // is left of the picture.
    {"kitty_80x24_centre_then_outside",
     PtyGraphics::kKitty,
     80,
     24,
     {click(40, 12), click(5, 12)},
     126,
     101},
    // 130 x 45 cells: 1300 x 880 px of room, 960 x 720 from (170, 80). Cell (110, 10)'s centre
    // (1105, 210): pixel (311, 36), clamped at the right.
    {"kitty_130x45_right", PtyGraphics::kKitty, 130, 45, {click(110, 10)}, 240, 12},
    // iTerm2 inline images keep the last row free and start on a cell corner: in 100 x 40
    // cells, 960 x 720 from window pixel (20, 20). Cell (50, 19)'s centre (505, 390): pixel
    // (161, 103); cell (30, 8)'s (305, 170): pixel (95, 41).
    {"iterm_100x40_centre", PtyGraphics::kInlineImages, 100, 40, {click(50, 19)}, 122, 79},
    {"iterm_100x40_upper_left", PtyGraphics::kInlineImages, 100, 40, {click(30, 8)}, 56, 17},
    // 120 x 50 cells: 1200 x 960 px of room, 960 x 720 at 3 x 3.6 from (120, 120). Cell
    // (60, 25)'s centre (605, 510): pixel (161, 108); then cell (110, 44)'s (1105, 890): pixel
    // (328, ...) is right of the picture and moves nothing.
    {"iterm_120x50_centre_then_outside",
     PtyGraphics::kInlineImages,
     120,
     50,
     {click(60, 25), click(110, 44)},
     122,
     84},
    // A drag: pressed at cell (20, 10), moved with the button held (32 + button) through
    // (50, 19) to (80, 30) and let go there; a motion with no button (35) after it moves
    // nothing.
    {"blocks_drag",
     PtyGraphics::kBlocks,
     100,
     40,
     {mouse_report(0, 20, 10), mouse_report(32, 50, 19), mouse_report(32, 80, 30),
      mouse_report(0, 80, 30, true), mouse_report(35, 20, 10)},
     218,
     136},
    // The wheel: down three steps (65), Shift+down twice (69: sideways), up once (64). Where
    // the pointer is does not matter, in the picture or not.
    {"blocks_wheel",
     PtyGraphics::kBlocks,
     100,
     40,
     {mouse_report(65, 50, 19), mouse_report(65, 50, 19), mouse_report(65, 0, 39),
      mouse_report(69, 50, 19), mouse_report(69, 50, 19), mouse_report(64, 50, 19)},
     16,
     16},
    // The right button and the middle one place nothing.
    {"blocks_other_buttons",
     PtyGraphics::kBlocks,
     100,
     40,
     {mouse_report(2, 50, 19) + mouse_report(2, 50, 19, true),
      mouse_report(1, 50, 19) + mouse_report(1, 50, 19, true)},
     0,
     0},
};
INSTANTIATE_TEST_SUITE_P(Presenters, MousePlaces, testing::ValuesIn(kMouseCases),
                         [](const testing::TestParamInfo<MouseCase>& i) {
                           return std::string(i.param.name);
                         });

// GNU screen, once asked for mouse reports, holds a lone ESC until another byte comes (it
// could begin a report), so ESC would not quit there: inside it no reports are asked for.
// tmux passes ESC on at once and gets them, as a plain terminal does. ESC alone quits in each,
// and the capture screen's hint offers clicks and drags only where they are reported.
TEST_F(PtyTest, TheMouseIsAskedForWhereALoneEscapeStillQuits) {
  struct Case {
    const char* term;
    const char* environment;  // NAME=value, or none
    bool mouse;
  };
  const Case cases[] = {{"xterm-256color", "", true},
                        {"tmux-256color", "TMUX=/tmp/tmux-0/default,1,0", true},
                        {"screen", "", false},
                        {"screen.xterm-256color", "", false},
                        {"xterm-256color", "STY=1234.pts-0.host", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.environment);
    PtyOptions o = options(false);
    o.cols = 200;  // room for the whole hint
    o.term = c.term;
    if (*c.environment != '\0') {
      o.environment.push_back(c.environment);
    }
    PtyProcess p(o);
    wait_capture_screen(p);
    EXPECT_EQ(p.modes().mouse_modes, c.mouse ? kMouseModes : std::set<int>{});
    // The hint line is written whole, then the cursor put back where it was.
    const auto box = p.wait_for("box at 0,0");
    ASSERT_TRUE(box) << "no hint";
    ASSERT_TRUE(
        p.wait_for("\x1b"
                   "8",
                   *box))
        << "the hint line is not finished";
    const AnsiGrid grid = screen_of(p, o.cols, o.rows);
    std::string hint;
    for (int r = 0; r < o.rows && hint.empty(); ++r) {
      if (grid.text(r).find("box at 0,0") != std::string::npos) hint = grid.text(r);
    }
    const std::string edges = "Home/End/PgUp/PgDn edges";
    const std::string mouse_hint = "  click or drag to place";
    EXPECT_EQ(hint.substr(hint.find(edges) + edges.size()), c.mouse ? mouse_hint : "") << hint;
    p.send("\x1b");
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expect_restored(p);
  }
}

}  // namespace
}  // namespace vorline::test
