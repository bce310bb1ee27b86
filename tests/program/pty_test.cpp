// The real program in a pseudo-terminal: what a user at a terminal sees and can do, with the
// keys sent as terminals send them, and the terminal checked after every way out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "kit/pcx_writer.h"
#include "kit/pending_temporary.h"
#include "kit/screen.h"
#include "kit/sim_device.h"
#include "support/ansi_grid.h"
#include "support/iterm_decoder.h"
#include "support/kitty_decoder.h"
#include "support/pty_harness.h"
#include "support/sixel_decoder.h"
#include "support/test_screens.h"
#include "terminal/colour/colour_indices.h"
#include "terminal/device/run_on_terminal.h"
#include "terminal/device/terminal_device.h"
#include "terminal/geometry/hint_rows.h"
#include "terminal/geometry/outline.h"
#include "terminal/geometry/pixel_scale.h"
#include "terminal/presenters/block_presenter.h"
#include "terminal/presenters/iterm_presenter.h"
#include "terminal/presenters/kitty_presenter.h"
#include "terminal/presenters/sixel_presenter.h"
#include "terminal/profile/colour_depth.h"
#include "terminal/text/text_presenter.h"

namespace vorline::test {
namespace {

namespace fs = std::filesystem;

// A cursor position in the program's output: CUP (`CSI row ; col H`) or CHA (`CSI col G`),
// with its numbers (an empty one is 0).
struct CursorMove {
  char final_byte = 0;
  int first = 0;
  std::optional<int> second;
};

std::vector<CursorMove> cursor_moves(std::string_view out) {
  std::vector<CursorMove> moves;
  for (std::size_t at = out.find("\x1b["); at != std::string_view::npos;
       at = out.find("\x1b[", at + 1)) {
    CursorMove m;
    int* number = &m.first;
    std::size_t i = at + 2;
    for (; i < out.size(); ++i) {
      const char c = out[i];
      if (c >= '0' && c <= '9') {
        *number = std::min(*number * 10 + (c - '0'), 1'000'000);
      } else if (c == ';' && !m.second) {
        m.second = 0;
        number = &*m.second;
      } else {
        break;
      }
    }
    if (i < out.size() && (out[i] == 'H' || out[i] == 'G')) {
      m.final_byte = out[i];
      moves.push_back(m);
    }
  }
  return moves;
}
using std::chrono::milliseconds;

// The picture: colour indices 64 apart, so that every cell of a grab tells which side of
// column 80 its pixel lay on, and in which of the stripes 40 rows high, which begin a row
// earlier in odd columns than in even ones. A grab near the top-left corner then shows
// exactly where the box was, though every second row is read.
int picture_index(int x, int y) {
  const int stripe = ((y + (x & 1)) / 40) & 1;
  return 64 + (x >= 80 ? 64 : 0) + 64 * stripe;
}

constexpr const char* kRamp = " ',!.%:+il|#?IOXgm*HQSUW$&0K8E@N";

// The 24 lines a grab with the box at (x, y) prints and writes, CR LF after each.
std::string expected_text(int x, int y, int detail, bool reversed, int rotation) {
  std::string ramp = kRamp;
  // Positions 1 ... 31 rotate; a right rotation moves each one place up.
  const int r = ((rotation % 31) + 31) % 31;
  std::string rotated = ramp;
  for (int i = 1; i <= 31; ++i) {
    rotated[static_cast<std::size_t>(1 + (i - 1 + r) % 31)] = ramp[static_cast<std::size_t>(i)];
  }
  std::string text;
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 79; ++col) {
      int level = picture_index(x + col, y + 2 * row) / 64 * detail;
      if (reversed) {
        level = 31 - level;
      }
      text += rotated[static_cast<std::size_t>(level)];
    }
    text += "\r\n";
  }
  return text;
}

struct BoxAt {
  int x;
  int y;
};

// A key sent in text mode and the picture it must leave on the screen.
struct TextStep {
  const char* keys;
  int detail;
  bool reversed;
  int rotation;
};

// Where the box was for a grab that printed `text`, if anywhere.
std::optional<BoxAt> find_box(const std::string& text, int detail, bool reversed, int rotation) {
  for (int y = 0; y <= 152; ++y) {
    for (int x = 0; x <= 240; ++x) {
      if (expected_text(x, y, detail, reversed, rotation) == text) {
        return BoxAt{x, y};
      }
    }
  }
  return std::nullopt;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kEnterAlternate = "\x1b[?1049h";
constexpr const char* kLeaveAlternate = "\x1b[?1049l";
// The mouse reporting modes the capture screen asks for: presses, drags, SGR encoding.
const std::set<int> kMouseModes = {1000, 1002, 1006};
constexpr const char* kTitleLine =
    "VORLINE v1.0 - text art from PCX pictures, by the vorline developers";
constexpr const char* kKittyEnter = "\x1b[13u\x1b[13;1:3u";  // press and release

class PtyTest : public testing::Test {
 protected:
  void SetUp() override {
    const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (probe < 0) {
      GTEST_SKIP() << "no pseudo-terminals on this machine";
    }
    ::close(probe);
    char tmpl[] = "/tmp/vorline-pty-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    kit::PcxPicture pic;
    pic.width = 320;
    pic.height = 200;
    pic.palette = kit::grey_palette();
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        pic.indices.push_back(static_cast<std::uint8_t>(picture_index(x, y)));
      }
    }
    const std::vector<std::uint8_t> bytes = kit::encode_pcx(pic);
    std::ofstream(picture_path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) {
      fs::remove_all(dir_, ec);
    }
  }

  fs::path picture_path() const { return dir_ / "bands.pcx"; }
  fs::path text_path() const { return dir_ / "out.txt"; }

  PtyOptions options(bool kitty) const {
    PtyOptions o;
    o.program = VORLINE_BINARY;
    o.args = {picture_path().string(), text_path().string()};
    o.cols = 100;
    o.rows = 40;
    o.kitty = kitty;
    o.cwd = dir_.string();
    return o;
  }

  // Waits for the capture screen to be drawn in blocks (from `from` on).
  static std::size_t wait_capture_screen(PtyProcess& p, std::size_t from = 0) {
    const auto drawn = p.wait_for("\xe2\x96", from);  // U+2580 ... : block elements
    EXPECT_TRUE(drawn) << "nothing drawn";
    return drawn.value_or(from);
  }

  // The terminal as a user sees it after everything the program sent: a grid of the
  // window's size that first showed `before` (the user's own lines).
  static AnsiGrid screen_of(const PtyProcess& p, int cols, int rows, std::string_view before = "") {
    AnsiGrid grid(cols, rows);
    grid.feed(before);
    grid.feed(p.output());
    return grid;
  }

  // The top `count` rows of the screen shown, each ended by CR LF.
  static std::string rows_shown(const AnsiGrid& grid, int count) {
    std::string text;
    for (int r = 0; r < count; ++r) text += grid.text(r) + "\r\n";
    return text;
  }

  // Waits until the program has sent more than `from` bytes and then nothing for a moment
  // with a text picture (24 rows of 79 characters) on the alternate screen, and returns its
  // rows as the file would hold them; empty after the timeout.
  // The window is its columns and rows, never a flag (the grab flag this once took).
  static std::string wait_text(PtyProcess& p, std::size_t from, bool) = delete;
  static std::string wait_text(PtyProcess& p, std::size_t from, int cols = 100, int rows = 40) {
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(5000);
    std::size_t size = from;
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(100));
      const std::size_t now = p.output_size();
      if (now == size && now > from) {
        const AnsiGrid grid = screen_of(p, cols, rows);
        bool picture = grid.alternate();
        for (int r = 0; r < std::min(24, rows) && picture; ++r) {
          picture = grid.text(r).size() == static_cast<std::size_t>(std::min(cols, 79));
        }
        if (picture) return rows_shown(grid, std::min(24, rows));
      }
      size = now;
    }
    ADD_FAILURE() << "no text picture";
    return {};
  }

  // A restored terminal: settings as before, the screens and the keyboard protocol left,
  // the cursor shown.
  static void expect_restored(const PtyProcess& p) {
    const TerminalModes m = p.modes();
    EXPECT_GE(m.entered_alternate, 1);
    EXPECT_FALSE(m.alternate);
    EXPECT_TRUE(m.cursor_visible);
    EXPECT_EQ(m.kitty_main, 0);
    EXPECT_EQ(m.kitty_alternate, 0);
    // The last change of each mouse mode turned it off, and none was on outside the
    // alternate screen: the user's own screen keeps its text selection.
    EXPECT_TRUE(m.mouse_modes.empty()) << "mouse reporting left on";
    EXPECT_EQ(m.mouse_on_normal_screen, 0);
    EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
    const std::string out = p.output();
    EXPECT_GT(out.rfind(kLeaveAlternate), out.rfind(kEnterAlternate));
    // urxvt and zutty print an APC string they do not know: on the user's screen it would
    // stay there after the program.
    EXPECT_EQ(m.strings_on_normal_screen, 0) << "a question went out on the normal screen";
  }

  // Autorepeat as a terminal without release events sends it: the key's bytes every 40 ms.
  static void hold_legacy(PtyProcess& p, const char* bytes, int repeats) {
    for (int i = 0; i < repeats; ++i) {
      p.send(bytes);
      std::this_thread::sleep_for(milliseconds(40));
    }
  }
  // Right held for a while: a press and, `kitty_hold` later, its release on a terminal with
  // release events; otherwise `legacy_repeats` of autorepeat.
  static void hold_right(PtyProcess& p, bool kitty, milliseconds kitty_hold, int legacy_repeats) {
    if (kitty) {
      p.send("\x1b[C");
      std::this_thread::sleep_for(kitty_hold);
      p.send("\x1b[1;1:3C");
    } else {
      hold_legacy(p, "\x1b[C", legacy_repeats);
    }
  }
  // Long enough for a legacy key to count as released before it is struck again.
  static void let_go() { std::this_thread::sleep_for(milliseconds(200)); }

  fs::path dir_;
};

TEST_F(PtyTest, LegacyKeysMoveGrabAdjustReclipAndWrite) {
  PtyProcess p(options(false));
  wait_capture_screen(p);
  EXPECT_EQ(p.modes().kitty_main, 0);  // no protocol pushed on a terminal that lacks it

  // Ctrl-C, Ctrl-Z and Ctrl-\ are keys like any other: nothing happens.
  p.send("\x03\x1a\x1c");
  hold_legacy(p, "\x1b[C", 8);  // Right, CSI form
  hold_legacy(p, "\x1bOB", 6);  // Down, application cursor form
  EXPECT_FALSE(p.wait_exit(milliseconds(0)));

  std::size_t mark = p.output_size();
  p.send("\r");
  const std::string grabbed = wait_text(p, mark);
  const auto box = find_box(grabbed, 8, false, 0);
  ASSERT_TRUE(box) << grabbed;
  EXPECT_GT(box->x, 0);
  EXPECT_GT(box->y, 0);
  const int x = box->x;
  const int y = box->y;

  // Each command is a tap; each reprint is checked against what it must show.
  const TextStep steps[] = {
      {"n", 8, true, 0},         // N: reversed
      {"\x1b[B", 7, false, 0},   // Down: detail 7, a fresh grab
      {"\x1bOA", 8, false, 0},   // Up (SS3 form): detail 8
      {"\x1b[D", 8, false, -1},  // Left: ramp rotated left
      {"\x1bOC", 8, false, 0},   // Right: and back
  };
  for (const TextStep& s : steps) {
    mark = p.output_size();
    p.send(s.keys);
    EXPECT_EQ(wait_text(p, mark), expected_text(x, y, s.detail, s.reversed, s.rotation))
        << "after " << testing::PrintToString(std::string(s.keys));
  }

  // Space: back to capture mode with the box at the corner; move and grab there.
  mark = p.output_size();
  p.send(" ");
  wait_capture_screen(p, mark);
  hold_legacy(p, "\x1b[C", 4);
  mark = p.output_size();
  p.send("\r");
  const auto again = find_box(wait_text(p, mark), 8, false, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->y, 0);
  EXPECT_GT(again->x, 0);

  let_go();
  p.send("\r");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  const std::string file = read_file(text_path());
  EXPECT_EQ(file.size(), 1944u);
  EXPECT_EQ(file, expected_text(again->x, 0, 8, false, 0));
  expect_restored(p);
}

TEST_F(PtyTest, KittyKeysAreExactAndTwoArrowsMoveDiagonally) {
  PtyProcess p(options(true));
  wait_capture_screen(p);
  TerminalModes m = p.modes();
  EXPECT_EQ(m.kitty_main, 1);
  EXPECT_EQ(m.kitty_alternate, 1);
  EXPECT_EQ(m.kitty_flags(), 11);

  // Ctrl-C as the protocol reports it: Ctrl down, c down and up, Ctrl up.
  p.send("\x1b[57442u\x1b[99;5u\x1b[99;5:3u\x1b[57442;5:3u");
  // Right and Down pressed together, a repeat of Right, and both released together.
  p.send("\x1b[C\x1b[B");
  std::this_thread::sleep_for(milliseconds(200));
  p.send("\x1b[1;1:2C");
  std::this_thread::sleep_for(milliseconds(100));
  p.send("\x1b[1;1:3C\x1b[1;1:3B");
  EXPECT_FALSE(p.wait_exit(milliseconds(0)));
  let_go();

  // Enter pressed and released at once: still seen, as the device keeps it down a moment.
  std::size_t mark = p.output_size();
  p.send(kKittyEnter);
  const auto box = find_box(wait_text(p, mark), 8, false, 0);
  ASSERT_TRUE(box);
  // Both arrows moved the box on the same passes; a press or a release can fall between
  // the tests of one pass, so one may be a pixel ahead.
  EXPECT_GE(box->x, 3);
  EXPECT_GE(box->y, 3);
  EXPECT_LE(std::abs(box->x - box->y), 1) << box->x << ", " << box->y;

  // Text mode takes Enter only once it has seen the grab's Enter up: a pass must come
  // between its release and the next command, as between a user's keystrokes.
  let_go();
  mark = p.output_size();
  p.send("\x1b[110u\x1b[110;1:3u");  // N
  EXPECT_EQ(wait_text(p, mark), expected_text(box->x, box->y, 8, true, 0));

  p.send(kKittyEnter);
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(read_file(text_path()), expected_text(box->x, box->y, 8, true, 0));
  expect_restored(p);
  // The flags were popped on the screen where they were pushed, before it was left.
  const std::string out = p.output();
  EXPECT_NE(out.find("\x1b[<u\x1b[0m\x1b[?1049l"), std::string::npos);
}

// Shift and Ctrl with an arrow, Home, End, Page Up and Page Down, as each keyboard encoding
// sends them: the box's place is read back from the file the grab writes.
struct BigStepCase {
  const char* name;
  bool kitty;
  std::vector<std::pair<const char*, int>> sends;  // bytes, then a pause in ms
  int x;
  int y;
};
void PrintTo(const BigStepCase& c, std::ostream* os) { *os << c.name; }

class BigSteps : public PtyTest, public testing::WithParamInterface<BigStepCase> {};

TEST_P(BigSteps, PutTheBoxWhereTheKeysSay) {
  const BigStepCase& c = GetParam();
  PtyProcess p(options(c.kitty));
  wait_capture_screen(p);
  for (const auto& [bytes, pause_ms] : c.sends) {
    p.send(bytes);
    std::this_thread::sleep_for(milliseconds(pause_ms));
  }
  let_go();
  // The test picture tells a box's place only near the left edge; the hint line tells it
  // everywhere, and the file must be the grab of that place.
  const std::string at = "box at " + std::to_string(c.x) + "," + std::to_string(c.y) + "  ";
  const AnsiGrid grid = screen_of(p, 100, 40);
  bool told = false;
  for (int r = 0; r < 40 && !told; ++r) told = grid.text(r).find(at) != std::string::npos;
  EXPECT_TRUE(told) << rows_shown(grid, 40);
  std::size_t mark = p.output_size();
  p.send(c.kitty ? kKittyEnter : "\r");
  EXPECT_EQ(wait_text(p, mark), expected_text(c.x, c.y, 8, false, 0));
  let_go();
  p.send(c.kitty ? kKittyEnter : "\r");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(read_file(text_path()), expected_text(c.x, c.y, 8, false, 0));
  expect_restored(p);
}

const BigStepCase kBigStepCases[] = {
    // xterm's forms: CSI 1 ; mods letter, CSI H / F, CSI 5~ / 6~; the console's CSI 1~ / 4~;
    // SS3 H / F in application cursor mode.
    {"legacy_shift_right_three_taps",
     false,
     {{"\x1b[1;2C", 200}, {"\x1b[1;2C", 200}, {"\x1b[1;2C", 200}},
     24,
     0},
    {"legacy_shift_right_held",
     false,
     {{"\x1b[1;2C", 40},
      {"\x1b[1;2C", 40},
      {"\x1b[1;2C", 40},
      {"\x1b[1;2C", 40},
      {"\x1b[1;2C", 40}},
     40,
     0},
    {"legacy_ctrl_down_twice", false, {{"\x1b[1;5B", 200}, {"\x1b[1;5B", 200}}, 0, 64},
    {"legacy_ctrl_right_stops_at_the_edge",
     false,
     {{"\x1b[1;5C", 40},
      {"\x1b[1;5C", 40},
      {"\x1b[1;5C", 40},
      {"\x1b[1;5C", 40},
      {"\x1b[1;5C", 40},
      {"\x1b[1;5C", 40},
      {"\x1b[1;5C", 40},
      {"\x1b[1;5C", 40},
      {"\x1b[1;5C", 40}},
     240,
     0},
    {"legacy_end_page_down_shift_up_ctrl_left",
     false,
     {{"\x1b[F", 200}, {"\x1b[6~", 200}, {"\x1b[1;2A", 200}, {"\x1b[1;5D", 200}},
     208,
     144},
    {"legacy_home_and_page_up_in_other_forms",
     false,
     {{"\x1b[4~", 200}, {"\x1b[6~", 200}, {"\x1bOH", 200}, {"\x1b[5~", 200}, {"\x1bOF", 200}},
     240,
     0},
    {"legacy_console_home", false, {{"\x1bOF", 200}, {"\x1b[1~", 200}, {"\x1b[6~", 200}}, 0, 152},
    // Kitty with flags 11: the modifier keys report themselves, each key its repeats and
    // release.
    {"kitty_shift_right_press_and_repeats",
     true,
     {{"\x1b[57441u", 50},
      {"\x1b[1;2C", 100},
      {"\x1b[1;2:2C", 40},
      {"\x1b[1;2:2C", 40},
      {"\x1b[1;2:3C", 50},
      {"\x1b[57441;2:3u", 50}},
     24,
     0},
    {"kitty_ctrl_down_twice_without_a_ctrl_key",
     true,
     {{"\x1b[1;5B", 100}, {"\x1b[1;5:3B", 200}, {"\x1b[1;5B", 100}, {"\x1b[1;5:3B", 100}},
     0,
     64},
    {"kitty_end_page_down_home",
     true,
     {{"\x1b[F\x1b[1;1:3F", 200}, {"\x1b[6~\x1b[6;1:3~", 200}, {"\x1b[H\x1b[1;1:3H", 200}},
     0,
     152},
};
INSTANTIATE_TEST_SUITE_P(Encodings, BigSteps, testing::ValuesIn(kBigStepCases),
                         [](const testing::TestParamInfo<BigStepCase>& i) {
                           return std::string(i.param.name);
                         });

// The mouse on the capture screen, as xterm reports it in the SGR encoding: clicks where each
// presenter shows the picture in windows of two sizes, a drag, and the wheel. The box's place
// is read back from the hint line and from the file the grab writes.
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

TEST_P(MousePlaces, TheBoxGoesWhereTheMouseSays) {
  const MouseCase& c = GetParam();
  PtyOptions o = options(false);
  o.cols = c.cols;
  o.rows = c.rows;
  o.graphics = c.graphics;
  if (c.graphics != PtyGraphics::kBlocks) {
    o.xtversion = "XTerm(379)";
    o.xpixel = c.cols * o.cell_w;
    o.ypixel = c.rows * o.cell_h;
  }
  PtyProcess p(o);
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  ASSERT_TRUE(p.wait_for(c.graphics == PtyGraphics::kBlocks ? "\xe2\x96" : "\x1bP", *entered));
  ASSERT_EQ(p.modes().mouse_modes, kMouseModes);
  for (const std::string& bytes : c.sends) {
    p.send(bytes);
    std::this_thread::sleep_for(milliseconds(150));
  }
  const std::string at = "box at " + std::to_string(c.x) + "," + std::to_string(c.y) + "  ";
  const AnsiGrid grid = screen_of(p, c.cols, c.rows);
  bool told = false;
  for (int r = 0; r < c.rows && !told; ++r) told = grid.text(r).find(at) != std::string::npos;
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
    // 160 x 60 cells: 1280 x 960 from window pixel (160, 100), 4 x 4.8 a pixel. Cell (80, 29):
    // pixel (161, 102); cell (120, 45): pixel (261, 168).
    {"sixel_160x60_centre", PtyGraphics::kSixel, 160, 60, {click(80, 29)}, 122, 78},
    {"sixel_160x60_lower_right", PtyGraphics::kSixel, 160, 60, {click(120, 45)}, 222, 144},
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

TEST_F(PtyTest, KeysTypedBeforeTheTakeoverAreNotCommands) {
  PtyOptions o = options(false);
  o.typed_ahead = "\r\r";  // Enter twice: a grab and a write, were they taken
  PtyProcess p(o);
  wait_capture_screen(p);
  let_go();
  for (const auto depth :
       {terminal::ColourDepth::k16, terminal::ColourDepth::k256, terminal::ColourDepth::kDirect}) {
    EXPECT_EQ(p.output().find(terminal::TextPresenter::colours_for(depth)), std::string::npos)
        << "Enter typed ahead was taken";
  }
  p.send("\x1b");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_FALSE(fs::exists(text_path()));
  expect_restored(p);
}

TEST_F(PtyTest, RedirectedConsoleOutputLeavesThePictureOnTheTerminal) {
  PtyOptions o = options(false);
  o.stdout_path = (dir_ / "console.log").string();
  PtyProcess p(o);
  wait_capture_screen(p);
  std::size_t mark = p.output_size();
  p.send("\r");
  // The text screen is on the terminal all the same.
  EXPECT_EQ(wait_text(p, mark), expected_text(0, 0, 8, false, 0));
  let_go();
  p.send("\r");
  ASSERT_TRUE(p.wait_exit());
  // Standard output has the console's bytes exactly, and nothing of the display.
  const std::string console = read_file(o.stdout_path);
  EXPECT_EQ(console, expected_text(0, 0, 8, false, 0) + "\x1b[2J\r\n" + kTitleLine + "\r\n\r\n");
  EXPECT_EQ(read_file(text_path()), expected_text(0, 0, 8, false, 0));
  expect_restored(p);
  // The exit sequence's text went to the file, so the user's screen gets none of it: only
  // the line on standard error that says the text was written.
  const AnsiGrid grid = screen_of(p, o.cols, o.rows, "earlier\r\n");
  EXPECT_EQ(rows_shown(grid, 3), "earlier\r\nvorline: wrote " + text_path().string() +
                                     " (24 lines, 1,944 bytes)\r\n\r\n");
}

TEST_F(PtyTest, AResizedWindowIsRepaintedToItsNewSize) {
  PtyProcess p(options(false));
  wait_capture_screen(p);
  const std::size_t mark = p.output_size();
  p.resize(60, 20);
  const auto repainted = p.wait_for("\x1b[2J", mark);
  ASSERT_TRUE(repainted) << "no repaint after the resize";
  ASSERT_TRUE(p.wait_for("\xe2\x96", *repainted));
  // Every cursor position of the repaint lies in the new window.
  const std::string out = p.output().substr(*repainted);
  int positions = 0;
  for (const CursorMove& m : cursor_moves(out)) {
    ++positions;
    if (m.final_byte == 'G') {
      EXPECT_LE(m.first, 60);
    } else {
      EXPECT_LE(m.first, 20);
      if (m.second) {
        EXPECT_LE(*m.second, 60);
      }
    }
  }
  EXPECT_GT(positions, 0);
  p.send("\x1b");
  ASSERT_TRUE(p.wait_exit());
  expect_restored(p);
}

// Every window keeps a row for capture mode's hints, the picture fitted above it; where
// text mode will have no row for its own hints (fewer rows than the text screen's 25), the
// row below reminds of text mode's keys. Text mode's hints go on the row below the 24 lines
// of the picture wherever the window has one.
TEST_F(PtyTest, EveryWindowShowsOnePictureAndHintsAtEverySize) {
  struct Window {
    int cols;
    int rows;
  };
  const Window windows[] = {{80, 24},  {80, 25},  {100, 26}, {100, 30},
                            {100, 40}, {120, 40}, {200, 60}, {60, 20}};
  const std::string capture_hint =
      "arrows move  Enter grabs  ESC or q quits  box at 0,0  Shift/Ctrl+arrows 8/32  "
      "Home/End/PgUp/PgDn edges  click or drag to place";
  const std::string reminder =
      "text mode: U/D detail  L/R chars  A fits  N reverse  Space reclip  Enter writes";
  for (const Window& w : windows) {
    SCOPED_TRACE(std::to_string(w.cols) + " x " + std::to_string(w.rows));
    // A line as the grid reads it back: cut at the window's edge, no trailing spaces.
    const auto cut = [&w](const std::string& line) {
      std::string shown = line.substr(0, static_cast<std::size_t>(w.cols));
      shown.erase(shown.find_last_not_of(' ') + 1);
      return shown;
    };
    PtyOptions o = options(false);
    o.cols = w.cols;
    o.rows = w.rows;
    PtyProcess p(o);
    wait_capture_screen(p);
    std::this_thread::sleep_for(milliseconds(200));
    AnsiGrid grid = screen_of(p, w.cols, w.rows);
    int hint_row = -1;
    for (int r = 0; r < w.rows && hint_row < 0; ++r) {
      if (grid.text(r) == cut(capture_hint)) hint_row = r;
    }
    ASSERT_GE(hint_row, 1) << rows_shown(grid, w.rows);
    // The picture ends on the row above the hints and is nowhere below them.
    EXPECT_NE(grid.text(hint_row - 1).find("\xe2\x96"), std::string::npos);
    for (int r = hint_row + 1; r < w.rows; ++r) {
      const bool reminds = w.rows < 25 && r == hint_row + 1;
      EXPECT_EQ(grid.text(r), reminds ? cut(reminder) : "") << "row " << r;
    }
    EXPECT_LT(hint_row + (w.rows < 25 ? 1 : 0), w.rows);

    const TextStep steps[] = {
        {"\r", 8, false, 0},       // the grab
        {"n", 8, true, 0},         // N
        {"\x1b[D", 8, true, -1},   // Left
        {"\x1b[B", 7, false, -1},  // Down: a fresh grab
        {"\x1b[C", 7, false, 0},   // Right
    };
    for (const TextStep& step : steps) {
      SCOPED_TRACE(testing::PrintToString(std::string(step.keys)));
      let_go();
      const std::size_t mark = p.output_size();
      p.send(step.keys);
      wait_text(p, mark, w.cols, w.rows);
      grid = screen_of(p, w.cols, w.rows);
      // The picture's lines from the top row on, each cut at the window's edge; the hints
      // on the row below them where the window has one; nothing else.
      const std::string text = expected_text(0, 0, step.detail, step.reversed, step.rotation);
      std::string want;
      for (int r = 0; r < w.rows; ++r) {
        std::string line;
        if (r < 24) {
          line = text.substr(static_cast<std::size_t>(r) * 81,
                             static_cast<std::size_t>(std::min(w.cols, 79)));
        } else if (r == 24) {
          line = cut("U/D detail " + std::to_string(step.detail) +
                     "  L/R chars  A fits  N reverse  Space reclip  ESC or q quits  Enter writes " +
                     text_path().string());
        }
        want += line + "\r\n";
      }
      EXPECT_EQ(rows_shown(grid, w.rows), want);
    }
    p.send("\x1b");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
  }
}

// q and Q quit like ESC in both modes, with nothing written; Ctrl-C does nothing but the
// hint line then says how to quit.
TEST_F(PtyTest, QQuitsInBothModesAndCtrlCSaysHow) {
  struct Case {
    const char* name;
    bool kitty;
    bool in_text_mode;
    const char* key;
  };
  const Case cases[] = {
      {"q in capture mode", false, false, "q"},
      {"Q in capture mode", false, false, "Q"},
      {"q in text mode", false, true, "q"},
      {"Q in text mode", false, true, "Q"},
      {"q in text mode, kitty keys", true, true, "\x1b[113u\x1b[113;1:3u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(text_path());
    PtyProcess p(options(c.kitty));
    wait_capture_screen(p);
    std::this_thread::sleep_for(milliseconds(200));
    std::size_t mark = p.output_size();
    p.send(c.kitty ? "\x1b[99;5u\x1b[99;5:3u" : "\x03");  // Ctrl-C
    ASSERT_TRUE(p.wait_for("Ctrl-C does not quit: ESC or q quits", mark));
    EXPECT_FALSE(p.wait_exit(milliseconds(300))) << "Ctrl-C ended the program";
    if (c.in_text_mode) {
      let_go();
      mark = p.output_size();
      p.send(c.kitty ? kKittyEnter : "\r");
      wait_text(p, mark);
      mark = p.output_size();
      p.send(c.kitty ? "\x1b[99;5u\x1b[99;5:3u" : "\x03");
      ASSERT_TRUE(p.wait_for("Ctrl-C does not quit: ESC or q quits", mark));
      EXPECT_FALSE(p.wait_exit(milliseconds(300))) << "Ctrl-C ended the program";
    }
    let_go();
    p.send(c.key);
    const std::optional<int> status = p.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(fs::exists(text_path()));
    expect_restored(p);
  }
}

// NO_COLOR: the text screen and the hint line in the terminal's own colours; the picture
// keeps its colours. A file name in UTF-8 shows as itself in the hint line.
TEST_F(PtyTest, NoColorAndAUtf8NameOnTheTextScreen) {
  for (const bool no_color : {false, true}) {
    SCOPED_TRACE(no_color ? "NO_COLOR=1" : "no NO_COLOR");
    PtyOptions o = options(false);
    o.cols = 200;  // room for the whole name after the keys
    const std::string name = "caf\xc3\xa9 \xe6\x97\xa5.txt";  // "café 日.txt"
    o.args[1] = (dir_ / name).string();
    if (no_color) o.environment.push_back("NO_COLOR=1");
    PtyProcess p(o);
    wait_capture_screen(p);
    // The hints come after the picture in the same frame: with them the picture is all in.
    ASSERT_TRUE(p.wait_for("box at 0,0"));
    AnsiGrid grid = screen_of(p, o.cols, o.rows);
    EXPECT_TRUE(grid.at(50, 10).top().value_or(std::nullopt).has_value()) << "picture uncoloured";
    let_go();
    const std::size_t mark = p.output_size();
    p.send("\r");
    wait_text(p, mark, o.cols, o.rows);
    grid = screen_of(p, o.cols, o.rows);
    const std::string hint = grid.text(24);
    EXPECT_NE(hint.find("Enter writes " + (dir_ / name).string()), std::string::npos) << hint;
    for (const auto& [col, row] : {std::pair{0, 0}, std::pair{40, 12}, std::pair{5, 24}}) {
      const AnsiCell& cell = grid.at(col, row);
      if (no_color) {
        EXPECT_FALSE(cell.fg.has_value()) << col << "," << row;
        EXPECT_FALSE(cell.bg.has_value()) << col << "," << row;
      } else if (row < 24) {
        EXPECT_EQ(cell.bg, AnsiColour(0x000000)) << col << "," << row;
      }
    }
    p.send("\x1b");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
  }
}

// The window title names the presenter only where the terminal is known to put the user's
// title back from its title stack; elsewhere it is not touched at all.
TEST_F(PtyTest, TheWindowTitleOnlyWhereTheTerminalPutsItBack) {
  struct Case {
    const char* what;
    const char* term;
    const char* xtversion;
    bool titled;
  };
  const Case cases[] = {
      {"xterm", "xterm-256color", "XTerm(379)", true},
      {"foot", "foot", "foot(1.13.1)", true},
      {"kitty by its TERM", "xterm-kitty", "", true},
      {"xterm's TERM, unnamed (zutty, VTE, konsole)", "xterm-256color", "", false},
      {"urxvt", "rxvt-unicode-256color", "", false},
      {"st", "st-256color", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyOptions o = options(false);
    o.term = c.term;
    o.xtversion = c.xtversion;
    PtyProcess p(o);
    wait_capture_screen(p);
    EXPECT_EQ(p.modes().title, c.titled ? "vorline - text blocks" : "");
    EXPECT_EQ(p.modes().title_depth, c.titled ? 1 : 0);
    p.send("\x1b");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
    EXPECT_EQ(p.modes().title_depth, 0);
    EXPECT_EQ(p.output().find("\x1b[22;0t") != std::string::npos, c.titled);
  }
}

// Whatever way the program ends, the user's screen is as it was, with the exit sequence's
// line end and title line printed below it, and after a key the line that says whether the
// text was written.
TEST_F(PtyTest, TheUserScreenIsKeptOnEveryWayOut) {
  struct Way {
    const char* name;
    bool grab;         // in text mode, else in capture mode
    const char* keys;  // keys that end it, or
    int signal;        // a signal from outside
    bool writes;
    const char* closing;  // the line that says what became of the text, if any
  };
  const std::string written = "vorline: wrote " + text_path().string() + " (24 lines, 1,944 bytes)";
  const Way ways[] = {
      {"escape in capture mode", false, "\x1b", 0, false, "vorline: nothing written"},
      {"escape in text mode", true, "\x1b", 0, false, "vorline: nothing written"},
      {"enter in text mode", true, "\r", 0, true, written.c_str()},
      {"sigterm in capture mode", false, nullptr, SIGTERM, false, nullptr},
      {"sigterm in text mode", true, nullptr, SIGTERM, false, nullptr},
  };
  const std::string before = "$ ls\r\nbands.pcx\r\n$ vorline bands.pcx out.txt\r\n";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::error_code ec;
    fs::remove(text_path(), ec);
    PtyOptions o = options(false);
    PtyProcess p(o);
    wait_capture_screen(p);
    if (way.grab) {
      const std::size_t mark = p.output_size();
      p.send("\r");
      wait_text(p, mark);
      let_go();
    }
    if (way.signal != 0) {
      p.signal(way.signal);
    } else {
      p.send(way.keys);
    }
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
    EXPECT_EQ(fs::exists(text_path()), way.writes);
    const AnsiGrid grid = screen_of(p, o.cols, o.rows, before);
    EXPECT_FALSE(grid.alternate());
    std::string want = "$ ls\r\nbands.pcx\r\n$ vorline bands.pcx out.txt\r\n\r\n" +
                       std::string(kTitleLine) + "\r\n\r\n";
    int rows = 6;
    if (way.closing != nullptr) {
      want += std::string(way.closing) + "\r\n";
      ++rows;
    }
    for (int r = rows; r < o.rows; ++r) want += "\r\n";
    EXPECT_EQ(rows_shown(grid, o.rows), want);
    EXPECT_EQ(grid.cursor_row(), rows);
    EXPECT_EQ(grid.cursor_col(), 0);
  }
}

// A terminal that stops reading (a paused terminal, a stuck ssh link) while a held key keeps
// the program drawing: its writes fill the pseudo-terminal and wait. A signal then still
// ends it within about the restore's second, with the terminal's settings put back and the
// signal's status, instead of staying alive until the terminal reads again.
TEST_F(PtyTest, ATerminalThatReadsNothingDoesNotHoldTheEndingSignal) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PtyOptions o = options(false);
    o.cols = 200;
    o.rows = 50;
    PtyProcess p(o);
    wait_capture_screen(p);
    p.pause_reading(true);
    hold_legacy(p, "\x1b[C", 100);  // 4 s of moves, far more than the terminal holds
    const auto sent = std::chrono::steady_clock::now();
    p.signal(sig);
    const auto status = p.wait_exit(milliseconds(3000));
    const auto took = std::chrono::steady_clock::now() - sent;
    const termios settings = p.settings();
    p.pause_reading(false);
    ASSERT_TRUE(status) << "still alive 3 s after the signal";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    EXPECT_LT(took, milliseconds(3000));
    EXPECT_TRUE(same_settings(settings, p.initial_settings()));
  }
}

// A terminal that ignores the alternate screen (GNU screen as Debian ships it, altscreen off)
// keeps the text screen and its hint after the way out: the closing lines must still start
// on a clean line with nothing of the hint left beside or below them.
TEST_F(PtyTest, WithoutAnAlternateScreenTheClosingLinesStartClean) {
  struct Way {
    const char* name;
    const char* keys;  // in text mode: Enter writes, ESC does not
    int signal;
  };
  const Way ways[] = {
      {"enter", "\r", 0},
      {"escape", "\x1b", 0},
      {"sigterm", nullptr, SIGTERM},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::error_code ec;
    fs::remove(text_path(), ec);
    PtyOptions o = options(false);
    o.term = "screen";
    o.environment = {"STY=1234.pts-0.host"};
    PtyProcess p(o);
    wait_capture_screen(p);
    const std::size_t mark = p.output_size();
    p.send("\r");
    wait_text(p, mark);
    let_go();
    if (way.signal != 0) {
      p.signal(way.signal);
    } else {
      p.send(way.keys);
    }
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
    // The screen as such a terminal shows it: the switches to and from the alternate screen
    // do nothing.
    std::string out = p.output();
    for (const std::string_view ignored : {"\x1b[?1049h", "\x1b[?1049l"}) {
      for (auto at = out.find(ignored); at != std::string::npos; at = out.find(ignored)) {
        out.erase(at, ignored.size());
      }
    }
    AnsiGrid grid(o.cols, o.rows);
    grid.feed(out);
    int title_row = -1;
    for (int r = 0; r < o.rows; ++r) {
      if (grid.text(r).find("VORLINE v1.0") != std::string::npos) title_row = r;
    }
    ASSERT_GE(title_row, 0) << rows_shown(grid, o.rows);
    EXPECT_EQ(grid.text(title_row), kTitleLine);
    for (int r = title_row + 1; r < o.rows; ++r) {
      const std::string row = grid.text(r);
      EXPECT_TRUE(row.empty() || row.starts_with("vorline: ")) << "row " << r << ": " << row;
    }
  }
}

// The terminal's identity comes from the real takeover burst: its XTVERSION answer, read
// through the terminal, over what the environment says; a multiplexer that names itself
// keeps the pixels away.
TEST_F(PtyTest, TheTerminalNamesItselfInTheTakeoverBurst) {
  struct Case {
    const char* xtversion;  // "": the terminal does not answer
    const char* term;
    const char* name;
    const char* version;
    bool blocks_pixels;
  };
  const Case cases[] = {
      {"kitty(0.26.5)", "xterm-kitty", "kitty", "0.26.5", false},
      {"XTerm(379)", "xterm-256color", "xterm", "379", false},
      {"", "xterm-256color", "xterm", "", false},
      {"tmux 3.3a", "xterm-256color", "tmux", "3.3a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xtversion);
    PtyOptions o = options(false);
    o.xtversion = c.xtversion;
    o.term = c.term;
    o.run_in_child = [c]() noexcept {
      // Only TERM and the answers count here, whatever the tests run in.
      terminal::Environment env = terminal::process_environment();
      env.term_program.clear();
      env.tmux.clear();
      env.sty.clear();
      terminal::TerminalDevice device(env, {});
      device.take_keyboard(true);
      const terminal::TerminalProfile f = device.profile();
      device.take_keyboard(false);
      const bool right = f.identity.name == c.name && f.identity.version == c.version &&
                         f.quirks.blocks_pixels == c.blocks_pixels;
      ::_exit(right ? 0 : 1);
    };
    PtyProcess p(o);
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(p.modes().kitty_main, 0);
  }
}

// The ways out that the program itself never takes, on the device itself: an exception that
// nobody catches (std::terminate), and exit() while the terminal is held (atexit).
TEST_F(PtyTest, AnUncaughtExceptionOrAnExitRestoresTheTerminal) {
  struct Case {
    const char* name;
    void (*end)();
    bool aborts;
  };
  const Case cases[] = {
      {"uncaught exception", [] { throw std::runtime_error("nobody catches this"); }, true},
      {"exit", [] { std::exit(3); }, false},
  };
  for (const bool kitty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kitty ? ", kitty" : ", legacy"));
      PtyOptions o = options(kitty);
      if (kitty) {
        o.graphics = PtyGraphics::kKitty;  // kitty itself: images to take away too
      }
      const std::string picture = picture_path().string();
      o.run_in_child = [picture, end = c.end]() noexcept {
        terminal::TerminalDevice device(terminal::process_environment(), {});
        kit::Kit kit(device);
        kit.install_key_handler(true);
        kit.set_video_mode(kit::kGraphicsMode);
        kit.show_pcx(picture, 0);
        kit.key_down(kit::scan::kEsc);  // a pause point: the screen is shown
        end();                          // throwing out of noexcept: std::terminate
      };
      PtyProcess p(o);
      if (kitty) {
        ASSERT_TRUE(p.wait_for("\x1b_Ga=t"));
      } else {
        wait_capture_screen(p);
      }
      const auto status = p.wait_exit();
      ASSERT_TRUE(status);
      EXPECT_EQ(p.modes().images_left_on_leaving, 0);
      EXPECT_TRUE(p.modes().kitty_images.empty());
      if (c.aborts) {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT) << *status;
      } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status;
      }
      expect_restored(p);
    }
  }
}

// A failure that reaches the top of the program, as main runs it: the terminal is back
// before the one-line message, so the message stays on the user's screen, and the status
// is 2, whatever was thrown. A program that returns with the keyboard still taken has the
// device give it back after the kit (and the screen it owns) is gone: the terminal is back
// as well, and the sanitizer builds see no read of the kit's screen from there.
TEST_F(PtyTest, AFailureIsReportedAfterTheTerminalIsBack) {
  struct Case {
    const char* name;
    void (*fail)();       // nullptr: the program returns 7, the keyboard still taken
    const char* message;  // nullptr: nothing is printed
    int status;
  };
  const Case cases[] = {
      {"std::exception", [] { throw std::runtime_error("the picture went away"); },
       "vorline: the picture went away", 2},
      {"anything else", [] { throw 42; }, "vorline: stopped by an unknown failure", 2},
      {"a return with the keyboard taken", nullptr, nullptr, 7},
  };
  for (const bool kitty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kitty ? ", kitty" : ", legacy"));
      PtyOptions o = options(kitty);
      const std::string picture = picture_path().string();
      o.run_in_child = [picture, fail = c.fail]() {
        ::_exit(terminal::run_on_terminal(terminal::process_environment(), {}, [&](kit::Kit& kit) {
          kit.install_key_handler(true);
          kit.set_video_mode(kit::kGraphicsMode);
          kit.show_pcx(picture, 0);
          kit.key_down(kit::scan::kEsc);  // a pause point: the screen is shown
          if (fail != nullptr) {
            fail();
          }
          return 7;
        }));
      };
      PtyProcess p(o);
      wait_capture_screen(p);
      const auto status = p.wait_exit();
      ASSERT_TRUE(status);
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << *status;
      expect_restored(p);
      const std::string out = p.output();
      const std::string tail = out.substr(out.size() - std::min<std::size_t>(out.size(), 200));
      if (c.message == nullptr) {
        EXPECT_EQ(out.find("vorline:"), std::string::npos) << tail;
        continue;
      }
      const std::size_t message = out.rfind(c.message);
      ASSERT_NE(message, std::string::npos) << tail;
      EXPECT_GT(message, out.rfind(kLeaveAlternate));
    }
  }
}

// Every way out, on both kinds of terminal.
struct WayOut {
  const char* name;
  int signal;               // 0: by keys
  const char* legacy_keys;  // keys that end the program in capture mode
  const char* kitty_keys;
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class WaysOut : public PtyTest, public testing::WithParamInterface<std::tuple<WayOut, bool>> {};

TEST_P(WaysOut, RestoreTheTerminal) {
  const auto& [way, kitty] = GetParam();
  PtyProcess p(options(kitty));
  wait_capture_screen(p);
  if (kitty) {
    ASSERT_EQ(p.modes().kitty_alternate, 1);
  }
  ASSERT_EQ(p.modes().mouse_modes, kMouseModes);
  if (way.signal != 0) {
    p.signal(way.signal);
  } else {
    p.send(kitty ? way.kitty_keys : way.legacy_keys);
  }

  const auto status = p.wait_exit();
  ASSERT_TRUE(status) << "still running";
  if (way.signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(*status)) << *status;
    EXPECT_EQ(WTERMSIG(*status), way.signal);
    // Nothing comes after the restore: the output ends with it.
    const std::string out = p.output();
    // The restore ends by printing on the normal screen what the exit sequence would have.
    const std::string tail = (kitty ? "\x1b[<u\x1b[0m\x1b[?1049l\x1b[J\x1b[<u\x1b[?25h"
                                    : "\x1b[0m\x1b[?1049l\x1b[J\x1b[?25h") +
                             std::string("\r\n") + kTitleLine + "\r\n\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  } else {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
  expect_restored(p);
}

// Every signal whose default action ends the process: the ones sent from outside, the
// limits' and timers', the real-time ones and the faults.
const WayOut kWays[] = {
    {"escape", 0, "\x1b", "\x1b[27u\x1b[27;1:3u"}, {"sigterm", SIGTERM, nullptr, nullptr},
    {"sighup", SIGHUP, nullptr, nullptr},          {"sigint", SIGINT, nullptr, nullptr},
    {"sigquit", SIGQUIT, nullptr, nullptr},        {"sigpipe", SIGPIPE, nullptr, nullptr},
    {"sigusr1", SIGUSR1, nullptr, nullptr},        {"sigusr2", SIGUSR2, nullptr, nullptr},
    {"sigalrm", SIGALRM, nullptr, nullptr},        {"sigvtalrm", SIGVTALRM, nullptr, nullptr},
    {"sigprof", SIGPROF, nullptr, nullptr},        {"sigxcpu", SIGXCPU, nullptr, nullptr},
    {"sigxfsz", SIGXFSZ, nullptr, nullptr},        {"sigio", SIGIO, nullptr, nullptr},
    {"sigpwr", SIGPWR, nullptr, nullptr},          {"sigstkflt", SIGSTKFLT, nullptr, nullptr},
    {"sigrtmin", SIGRTMIN, nullptr, nullptr},      {"sigrtmax", SIGRTMAX, nullptr, nullptr},
    {"sigsegv", SIGSEGV, nullptr, nullptr},        {"sigbus", SIGBUS, nullptr, nullptr},
    {"sigfpe", SIGFPE, nullptr, nullptr},          {"sigill", SIGILL, nullptr, nullptr},
    {"sigtrap", SIGTRAP, nullptr, nullptr},        {"sigsys", SIGSYS, nullptr, nullptr},
    {"sigabrt", SIGABRT, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(All, WaysOut, testing::Combine(testing::ValuesIn(kWays), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<WayOut, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_kitty" : "_legacy");
                         });

// Kitty sends a key's release with the flags in force at its press, whenever the key comes
// up. So on every way out by keys the last key's release, and those of keys held with it,
// come after the program has decided to end; popped too early, the flags would leave them
// for the shell to read as `CSI 27;1:3u`.
TEST_F(PtyTest, NoKeyReleaseIsLeftForTheShell) {
  struct Case {
    const char* name;
    bool to_text_mode;    // grab first (Enter pressed and released at once)
    const char* press;    // the keys that end the program, pressed and held
    const char* release;  // their releases, sent once the program has begun to end
    bool writes;          // the way out writes the text file
  };
  const Case cases[] = {
      {"escape in capture mode", false, "\x1b[27u", "\x1b[27;1:3u", false},
      {"escape in text mode", true, "\x1b[27u", "\x1b[27;1:3u", false},
      {"enter writing the file", true, "\x1b[13u", "\x1b[13;1:3u", true},
      {"escape with an arrow and shift held", false, "\x1b[D\x1b[57441;2u\x1b[27;2u",
       "\x1b[27;2:3u\x1b[57441;2:3u\x1b[1;1:3D", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(text_path(), ec);
    PtyProcess p(options(true));
    wait_capture_screen(p);
    if (c.to_text_mode) {
      const std::size_t mark = p.output_size();
      p.send(kKittyEnter);
      EXPECT_FALSE(wait_text(p, mark).empty());
      let_go();
    }
    // The program acts on the press at once; the keys come up a moment later.
    p.send(c.press);
    std::this_thread::sleep_for(milliseconds(100));
    p.send(c.release);
    const auto status = p.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expect_restored(p);
    EXPECT_EQ(p.left_for_shell(), "");
    EXPECT_EQ(fs::exists(text_path()), c.writes);
  }
}

// Whether the stop handler has begun (SIGTSTP taken, so held back and no longer pending,
// and the process asleep: in the handler's wait), or has already stopped the process.
bool in_stop_handler_or_stopped(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  char state = '?';
  unsigned long long pending = 0;
  unsigned long long blocked = 0;
  for (std::string line; std::getline(status, line);) {
    const auto mask = [&line] { return std::stoull(line.substr(line.find(':') + 1), nullptr, 16); };
    if (line.rfind("State:", 0) == 0) {
      state = line[line.find_first_not_of(" \t", 6)];
    } else if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      pending |= mask();
    } else if (line.rfind("SigBlk:", 0) == 0) {
      blocked = mask();
    }
  }
  const unsigned long long tstp = 1ULL << (SIGTSTP - 1);
  return state == 'T' || (state == 'S' && (pending & tstp) == 0 && (blocked & tstp) != 0);
}

// A stop from outside while keys are down: their releases come after the stop was sent,
// and are read before the flags go, so the shell that has the terminal meanwhile finds none.
// The keys' presses have been read by the program, or are still unread when the stop comes
// (sent with it): the stop waits for those too.
TEST_F(PtyTest, AStopWaitsForTheKeysDownToComeUp) {
  for (const bool read_first : {true, false}) {
    SCOPED_TRACE(read_first ? "presses read before the stop" : "presses sent with the stop");
    PtyProcess p(options(true));
    ASSERT_TRUE(p.wait_for("box at 0,0"));  // the first frame, whole
    const std::size_t mark = p.output_size();
    p.send("\x1b[C\x1b[B");  // Right and Down held
    if (read_first) {
      ASSERT_TRUE(p.wait_for("1,1", mark));  // the box has moved
    }
    p.signal(SIGTSTP);
    const auto until = std::chrono::steady_clock::now() + milliseconds(5000);
    while (!in_stop_handler_or_stopped(p.pid()) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    std::this_thread::sleep_for(milliseconds(100));  // the keys come up a moment later
    p.send("\x1b[1;1:3C\x1b[1;1:3B");
    ASSERT_TRUE(p.wait_stopped()) << "not stopped";
    EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
    EXPECT_EQ(p.take_input(), "");
    EXPECT_EQ(p.modes().kitty_main, 0);

    p.signal(SIGCONT);
    ASSERT_TRUE(p.wait_for(kEnterAlternate, mark));
    let_go();
    p.send("\x1b[27u\x1b[27;1:3u");
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expect_restored(p);
    EXPECT_EQ(p.left_for_shell(), "");
  }
}

// A stop from outside (kill -TSTP, a background job's SIGTTIN or SIGTTOU, kill -STOP), the
// shell's own settings while the job is stopped, then SIGCONT, as fg sends it.
struct StopCase {
  const char* name;
  int signal;
  bool caught;  // SIGSTOP cannot be: the terminal stays as it was until SIGCONT
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Stopped in capture mode, or with the grab's text shown (text mode): the same screen comes
// back.
class StopAndContinue : public PtyTest,
                        public testing::WithParamInterface<std::tuple<StopCase, bool, bool>> {};

TEST_P(StopAndContinue, GivesTheTerminalBackAndTakesItAgain) {
  const auto& [stop, kitty, text_mode] = GetParam();
  PtyOptions o = options(kitty);
  if (kitty) {
    o.graphics = PtyGraphics::kKitty;  // images to take away and to send again
  }
  // Terminals that name themselves and keep a title stack: the title goes and comes back too.
  o.xtversion = kitty ? "kitty(0.26.5)" : "XTerm(379)";
  const char* drawn = kitty ? "\x1b_Ga=t" : "\xe2\x96";
  PtyProcess p(o);
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  ASSERT_TRUE(p.wait_for(drawn, *entered));
  if (text_mode) {
    const std::size_t grab = p.output_size();
    p.send(kitty ? kKittyEnter : "\r");
    ASSERT_EQ(wait_text(p, grab), expected_text(0, 0, 8, false, 0));
    let_go();
  }
  const termios raw = p.settings();
  ASSERT_FALSE(same_settings(raw, p.initial_settings()));

  const std::size_t before_stop = p.output_size();
  p.signal(stop.signal);
  ASSERT_TRUE(p.wait_stopped()) << "not stopped";
  if (stop.caught) {
    // Read while it is stopped: the terminal is back exactly as on the way out. (What it
    // wrote before it stopped may still be on its way through the harness's reader.)
    const auto left = p.wait_for(kLeaveAlternate, before_stop);
    ASSERT_TRUE(left) << "the alternate screen was not left";
    EXPECT_TRUE(p.wait_for("\x1b[?25h", *left));
    const TerminalModes m = p.modes();
    EXPECT_FALSE(m.alternate);
    EXPECT_TRUE(m.cursor_visible);
    EXPECT_EQ(m.kitty_main, 0);
    EXPECT_EQ(m.kitty_alternate, 0);
    EXPECT_TRUE(m.kitty_images.empty());
    EXPECT_EQ(m.images_left_on_leaving, 0);
    EXPECT_EQ(m.title_depth, 0);
    EXPECT_TRUE(m.mouse_modes.empty());
    EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
    // The program goes on: the title line that ends it is not printed.
    EXPECT_EQ(p.output().find(kTitleLine, before_stop), std::string::npos);
  }
  p.set_settings(p.initial_settings());  // the shell's, while the job is stopped

  const std::size_t mark = p.output_size();
  p.signal(SIGCONT);
  const auto again = p.wait_for(kEnterAlternate, mark);
  ASSERT_TRUE(again) << "the alternate screen is not taken again";
  if (text_mode) {
    EXPECT_EQ(wait_text(p, *again), expected_text(0, 0, 8, false, 0)) << "no redraw";
  } else {
    ASSERT_TRUE(p.wait_for(drawn, *again)) << "no redraw";
  }
  TerminalModes m = p.modes();
  EXPECT_TRUE(m.alternate);
  EXPECT_EQ(m.kitty_main, kitty ? 1 : 0);
  EXPECT_EQ(m.kitty_alternate, kitty ? 1 : 0);
  EXPECT_EQ(m.title_depth, text_mode ? 0 : 1);
  // The mouse is reported again on the capture screen only.
  EXPECT_EQ(m.mouse_modes, text_mode ? std::set<int>{} : kMouseModes);
  EXPECT_TRUE(same_settings(p.settings(), raw)) << "not in raw mode again";

  // The keys work as before: in capture mode the box moves and Enter grabs; in text mode N
  // reverses the text; then Enter writes it.
  std::string want;
  if (text_mode) {
    const std::size_t command = p.output_size();
    p.send(kitty ? "\x1b[110u\x1b[110;1:3u" : "n");
    want = expected_text(0, 0, 8, true, 0);
    EXPECT_EQ(wait_text(p, command), want);
  } else {
    hold_right(p, kitty, milliseconds(200), 6);
    let_go();
    const std::size_t grab = p.output_size();
    p.send(kitty ? kKittyEnter : "\r");
    const auto box = find_box(wait_text(p, grab), 8, false, 0);
    ASSERT_TRUE(box);
    EXPECT_GT(box->x, 0);
    want = expected_text(box->x, 0, 8, false, 0);
  }
  let_go();
  p.send(kitty ? kKittyEnter : "\r");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(read_file(text_path()), want);
  expect_restored(p);
  m = p.modes();
  EXPECT_TRUE(m.kitty_images.empty());
  EXPECT_EQ(m.title_depth, 0);
}

const StopCase kStops[] = {
    {"sigtstp", SIGTSTP, true},
    {"sigttin", SIGTTIN, true},
    {"sigttou", SIGTTOU, true},
    {"sigstop", SIGSTOP, false},
};

INSTANTIATE_TEST_SUITE_P(Stops, StopAndContinue,
                         testing::Combine(testing::ValuesIn(kStops), testing::Bool(),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<StopCase, bool, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_kitty" : "_legacy") +
                                  (std::get<2>(p.param) ? "_text" : "_capture");
                         });

// The terminal window closes under the program: it ends as SIGHUP ends it, also when it was
// started with SIGHUP ignored (nohup), where only the dead terminal tells: every read finds
// nothing at once, and a program that takes that for "no key yet" spins for ever.
TEST_F(PtyTest, AClosedTerminalEndsTheProgramAsAHangup) {
  struct Case {
    const char* name;
    bool nohup;
    bool text_mode;  // the grab's text is shown, capture mode is over
  };
  const Case cases[] = {
      {"capture mode", false, false},
      {"capture mode under nohup", true, false},
      {"text mode under nohup", true, true},
  };
  for (const bool kitty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kitty ? ", kitty" : ", legacy"));
      PtyOptions o = options(kitty);
      if (c.nohup) {
        o.ignored_signals = {SIGHUP};
      }
      PtyProcess p(o);
      const std::size_t drawn = wait_capture_screen(p);
      if (c.text_mode) {
        p.send(kitty ? kKittyEnter : "\r");
        wait_text(p, drawn);
      }
      p.hang_up();
      const auto status = p.wait_exit(milliseconds(5000));
      ASSERT_TRUE(status) << "still running on a closed terminal";
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
      EXPECT_FALSE(fs::exists(text_path()));
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
          << "a file left beside the picture";
    }
  }
}

// ---- Terminals that draw pixels ----

// What a pixel decoder reads of the program's output, in order: cursor positions
// (CSI row ; col H, one-step moves CSI A ... D), CSI 2 J if asked for, sixel images, kitty
// graphics commands other than the probe's query, and inline images. Everything else (modes, the
// title, text) is left out, and so is all from a cursor save (ESC 7) to its restore (ESC 8): the
// hint line below the picture, which leaves the cursor where it was.
std::string pixel_stream(std::string_view out, bool with_erase) {
  std::string s;
  std::size_t i = 0;
  while ((i = out.find('\x1b', i)) != std::string_view::npos && i + 1 < out.size()) {
    const char kind = out[i + 1];
    if (kind == '7') {
      const std::size_t restore = out.find(
          "\x1b"
          "8",
          i + 2);
      if (restore == std::string_view::npos) {
        break;
      }
      i = restore + 2;
      continue;
    }
    if (kind == '[') {
      std::size_t j = i + 2;
      while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x3F) {
        ++j;
      }
      if (j == out.size()) {
        break;
      }
      const std::string_view params = out.substr(i + 2, j - i - 2);
      const bool position = (out[j] == 'H' && params.find(';') != std::string_view::npos) ||
                            (out[j] >= 'A' && out[j] <= 'D' && params.empty());
      const bool erase = with_erase && out[j] == 'J' && params == "2";
      if (position || erase) {
        s += out.substr(i, j + 1 - i);
      }
      i = j + 1;
      continue;
    }
    if (kind == 'P' || kind == '_' || kind == ']') {
      std::size_t end = out.find("\x1b\\", i + 2);
      std::size_t len = 2;
      if (kind == ']') {
        const std::size_t bel = out.find('\a', i + 2);
        if (bel < end) {
          end = bel;
          len = 1;
        }
      }
      if (end == std::string_view::npos) {
        break;
      }
      const std::string_view seq = out.substr(i, end + len - i);
      if (kind == 'P' || (kind == '_' && seq.find("a=q") == std::string_view::npos) ||
          seq.starts_with("\x1b]1337;File=")) {
        s += seq;
      }
      i = end + len;
      continue;
    }
    i += 1;
  }
  return s;
}

// The graphics screen as capture mode shows it with the box at (x, 0).
kit::Screen capture_screen(int box_x) {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  kit::Palette palette{};
  const auto grey = kit::grey_palette();
  for (std::size_t i = 0; i < 256; ++i) {
    palette[i] = {static_cast<std::uint8_t>(grey[i].r / 4),
                  static_cast<std::uint8_t>(grey[i].g / 4),
                  static_cast<std::uint8_t>(grey[i].b / 4)};
  }
  s.set_palette(palette);
  std::vector<std::uint8_t> row(kit::kScreenWidth);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(picture_index(x, y));
    }
    s.put_row(0, y, row);
  }
  box(s, box_x, 0);
  return s;
}

// A decoded window against the screen: each picture pixel's rectangle of window pixels (as
// the scale maps it, from (left, top)) shows its colour; `every` checks every window pixel,
// else only the top-left pixel of each rectangle.
template <typename Window, typename Colour>
bool window_shows(const Window& w, int left, int top, terminal::PixelScale scale,
                  const kit::Screen& s, Colour (*as_shown)(kit::Rgb6), bool every) {
  // The outlines in their own colours, as every pixel presenter shows them.
  std::vector<std::uint8_t> shown(kit::kScreenWidth * kit::kScreenHeight);
  terminal::show_outlines_in_palette(s, shown);
  for (int py = 0; py < kit::kScreenHeight; ++py) {
    for (int px = 0; px < kit::kScreenWidth; ++px) {
      const Colour want =
          as_shown(s.palette()[shown[static_cast<std::size_t>(py * kit::kScreenWidth + px)]]);
      const int height = every ? scale.row_height(py) : 1;
      for (int dy = 0; dy < height; ++dy) {
        for (int dx = 0; dx < (every ? scale.sx : 1); ++dx) {
          const auto got = w.at(left + scale.left(px) + dx, top + scale.top(py) + dy);
          if (!got || !(*got == want)) {
            return false;
          }
        }
      }
    }
  }
  return true;
}

kit::Rgb6 as_sixel(kit::Rgb6 c) { return c; }
test::KittyWindow::Rgb as_kitty(kit::Rgb6 c) {
  return {kit::widen6(c.r), kit::widen6(c.g), kit::widen6(c.b)};
}

struct PixelCase {
  const char* name;
  PtyGraphics graphics;
  bool kitty_keys;
  bool window_pixels;  // TIOCGWINSZ gives the pixel size; else only CSI 16 t does
  const char* xtversion;
  const char* title;           // "": a terminal not known to keep a title stack gets none
  const char* first_frame;     // what the first frame's image begins with
  std::size_t max_move_bytes;  // what one one-pixel box move may cost at most
};

const PixelCase kPixelCases[] = {
    {"sixel", PtyGraphics::kSixel, false, true, "XTerm(379)", "vorline - sixel", "\x1bP", 40'000},
    {"kitty", PtyGraphics::kKitty, true, false, "kitty(0.26.5)", "vorline - kitty graphics",
     "\x1b_Ga=t", 300},
    {"iterm", PtyGraphics::kInlineImages, false, true, "iTerm2 3.5.0", "",
     "\x1b]1337;File=", 15'000},
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class PixelTerminal : public PtyTest, public testing::WithParamInterface<PixelCase> {
 protected:
  static constexpr int kCols = 100;
  static constexpr int kRows = 40;
  static constexpr int kCellW = 10;
  static constexpr int kCellH = 20;

  PtyOptions pixel_options() const {
    const PixelCase& c = GetParam();
    PtyOptions o = options(c.kitty_keys);
    o.cols = kCols;
    o.rows = kRows;
    o.graphics = c.graphics;
    o.cell_w = kCellW;
    o.cell_h = kCellH;
    o.xtversion = c.xtversion;
    if (c.window_pixels) {
      o.xpixel = kCols * kCellW;
      o.ypixel = kRows * kCellH;
    }
    return o;
  }

  // Waits until the program has sent nothing for `quiet`.
  static void settle(PtyProcess& p, milliseconds quiet = milliseconds(250)) {
    std::size_t size = p.output_size();
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(quiet);
      const std::size_t now = p.output_size();
      if (now == size) {
        return;
      }
      size = now;
    }
  }

  // Decodes what the capture screen shows from `from` (the alternate screen entered) on and
  // returns where the box is, searching x = 0 ... max_x on the top edge.
  std::optional<int> box_shown(const std::string& out, std::size_t from, int max_x) const {
    const bool sixel = GetParam().graphics == PtyGraphics::kSixel;
    const bool iterm = GetParam().graphics == PtyGraphics::kInlineImages;
    const std::string stream = pixel_stream(std::string_view(out).substr(from), sixel || iterm);
    // The picture is fitted above the rows kept for the hints.
    const terminal::CellGeometry g = terminal::picture_area({kCols, kRows, kCellW, kCellH});
    if (iterm) {
      test::ItermWindow w(kCols, kRows, kCellW, kCellH);
      EXPECT_TRUE(w.feed(stream)) << w.error();
      const auto l = terminal::ItermPresenter::layout_for(g);
      for (int x = 0; x <= max_x; ++x) {
        const kit::Screen s = capture_screen(x);
        if (window_shows(w, l.left, l.top, l.scale, s, as_kitty, false) &&
            window_shows(w, l.left, l.top, l.scale, s, as_kitty, true)) {
          return x;
        }
      }
      return std::nullopt;
    }
    if (sixel) {
      test::SixelWindow w(kCols, kRows, kCellW, kCellH);
      EXPECT_TRUE(w.feed(stream)) << w.error();
      EXPECT_FALSE(w.scrolled());
      const auto l = terminal::SixelPresenter::layout_for(g, kCols * kCellW, kRows * kCellH);
      for (int x = 0; x <= max_x; ++x) {
        const kit::Screen s = capture_screen(x);
        if (window_shows(w, l.left, l.top, l.scale, s, as_sixel, false) &&
            window_shows(w, l.left, l.top, l.scale, s, as_sixel, true)) {
          return x;
        }
      }
      return std::nullopt;
    }
    test::KittyWindow w(kCols, kRows, kCellW, kCellH);
    EXPECT_TRUE(w.feed(stream)) << w.error();
    const auto l = terminal::KittyPresenter::layout_for(g);
    for (int x = 0; x <= max_x; ++x) {
      const kit::Screen s = capture_screen(x);
      if (window_shows(w, l.left, l.top, l.scale, s, as_kitty, false) &&
          window_shows(w, l.left, l.top, l.scale, s, as_kitty, true)) {
        return x;
      }
    }
    return std::nullopt;
  }

  void hold_right(PtyProcess& p) const {
    PtyTest::hold_right(p, GetParam().kitty_keys, milliseconds(300), 8);
  }
};

TEST_P(PixelTerminal, ShowsTheScreenExactlyAndABoxMoveCostsLittle) {
  const PixelCase& c = GetParam();
  PtyProcess p(pixel_options());
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  settle(p);
  // The questions went out once, in two bursts each ended by DA1 (on the normal screen, then
  // on the alternate screen), and the answers chose the presenter the title names.
  EXPECT_EQ(p.modes().attribute_queries, 2);
  EXPECT_EQ(p.modes().kitty_graphics_queries, 1);
  EXPECT_EQ(p.modes().strings_on_normal_screen, 0);
  EXPECT_EQ(p.modes().title, c.title);
  EXPECT_EQ(p.modes().title_depth, *c.title != '\0' ? 1 : 0);
  std::string out = p.output();
  EXPECT_EQ(out.find("\xe2\x96", *entered), std::string::npos) << "blocks drawn";
  EXPECT_EQ(box_shown(out, *entered, 0), 0) << "first frame";

  const std::size_t before = out.size();
  hold_right(p);
  settle(p);
  out = p.output();
  const auto x = box_shown(out, *entered, 40);
  ASSERT_TRUE(x) << "the window after the moves is not the screen with the box on top";
  ASSERT_GT(*x, 0);
  EXPECT_LE((out.size() - before) / static_cast<std::size_t>(*x), c.max_move_bytes)
      << (out.size() - before) << " bytes for " << *x << " moves";

  p.send(c.kitty_keys ? "\x1b[27u\x1b[27;1:3u" : "\x1b");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored(p);
  EXPECT_EQ(p.modes().images_left_on_leaving, 0);
  EXPECT_EQ(p.modes().title_depth, 0);
}

// Every way out of capture mode takes the images away before the alternate screen goes.
TEST_P(PixelTerminal, NoImageStaysBehindOnAnyWayOut) {
  const PixelCase& c = GetParam();
  struct Way {
    const char* name;
    int signal;
    bool grab;
  };
  const Way ways[] = {{"grab", 0, true}, {"sigterm", SIGTERM, false}, {"sighup", SIGHUP, false}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    PtyProcess p(pixel_options());
    ASSERT_TRUE(p.wait_for(kEnterAlternate));
    settle(p, milliseconds(100));
    if (c.graphics == PtyGraphics::kKitty) {
      EXPECT_FALSE(p.modes().kitty_images.empty());
    }
    if (way.grab) {
      const std::size_t mark = p.output_size();
      p.send(c.kitty_keys ? kKittyEnter : "\r");
      // The text screen takes the images' place on the alternate screen.
      EXPECT_FALSE(wait_text(p, mark).empty());
      EXPECT_TRUE(p.modes().kitty_images.empty());
      EXPECT_FALSE(p.modes().sixels_up);
      EXPECT_EQ(p.modes().title_depth, 0);
      let_go();
      p.send(c.kitty_keys ? "\x1b[27u\x1b[27;1:3u" : "\x1b");
    } else {
      p.signal(way.signal);
    }
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    expect_restored(p);
    EXPECT_EQ(p.modes().images_left_on_leaving, 0);
    EXPECT_TRUE(p.modes().kitty_images.empty());
    EXPECT_EQ(p.modes().title_depth, 0);
  }
}

// A window too small for the picture at one terminal pixel per pixel gets the blocks, and
// the pixels come back when it grows again.
TEST_P(PixelTerminal, ResizeChangesPresenterWhenThePictureNoLongerFits) {
  const PixelCase& c = GetParam();
  PtyProcess p(pixel_options());
  ASSERT_TRUE(p.wait_for(kEnterAlternate));
  settle(p, milliseconds(100));
  std::size_t mark = p.output_size();
  p.resize(30, 10, c.window_pixels ? 30 * kCellW : 0, c.window_pixels ? 10 * kCellH : 0);
  ASSERT_TRUE(p.wait_for("\xe2\x96", mark)) << "no blocks in the small window";
  settle(p, milliseconds(100));
  EXPECT_EQ(p.modes().title, *c.title != '\0' ? "vorline - text blocks" : "");
  EXPECT_TRUE(p.modes().kitty_images.empty());

  mark = p.output_size();
  p.resize(kCols, kRows, c.window_pixels ? kCols * kCellW : 0,
           c.window_pixels ? kRows * kCellH : 0);
  ASSERT_TRUE(p.wait_for(c.first_frame, mark));
  settle(p, milliseconds(100));
  EXPECT_EQ(p.modes().title, c.title);
  const std::string out = p.output();
  EXPECT_EQ(box_shown(out, out.rfind("\x1b[2J", out.find(c.first_frame, mark)), 0), 0);

  p.signal(SIGTERM);
  ASSERT_TRUE(p.wait_exit());
  expect_restored(p);
  EXPECT_EQ(p.modes().images_left_on_leaving, 0);
}

// The width and height of every kitty image sent as PNG, from the IHDR chunk that follows the
// signature at the start of its first command's payload.
std::vector<std::pair<int, int>> kitty_image_sizes(const std::string& out) {
  auto sextet = [](char ch) -> std::uint32_t {
    if (ch >= 'A' && ch <= 'Z') return static_cast<std::uint32_t>(ch - 'A');
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint32_t>(ch - 'a' + 26);
    if (ch >= '0' && ch <= '9') return static_cast<std::uint32_t>(ch - '0' + 52);
    return ch == '+' ? 62u : 63u;
  };
  std::vector<std::pair<int, int>> sizes;
  for (std::size_t at = out.find("\x1b_Ga=t,"); at != std::string::npos;
       at = out.find("\x1b_Ga=t,", at + 1)) {
    const std::size_t payload = out.find(';', at);
    if (payload == std::string::npos || payload + 33 > out.size()) break;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = payload + 1; i < payload + 33; i += 4) {
      const std::uint32_t v = sextet(out[i]) << 18 | sextet(out[i + 1]) << 12 |
                              sextet(out[i + 2]) << 6 | sextet(out[i + 3]);
      bytes.push_back(static_cast<std::uint8_t>(v >> 16));
      bytes.push_back(static_cast<std::uint8_t>(v >> 8));
      bytes.push_back(static_cast<std::uint8_t>(v));
    }
    auto be32 = [&](std::size_t i) {
      return static_cast<int>(bytes[i] << 24 | bytes[i + 1] << 16 | bytes[i + 2] << 8 |
                              bytes[i + 3]);
    };
    sizes.emplace_back(be32(16), be32(20));
  }
  return sizes;
}

// Terminals that report figures no font or screen has, and windows far larger than any
// screen: the picture is drawn at once (at most 4096 pixels each way, or in blocks where a
// figure is out of bounds and so not told), and the keys work.
TEST_F(PtyTest, AbsurdCellsAndHugeWindowsDrawPromptlyAndTheKeysWork) {
  struct Case {
    const char* name;
    PtyGraphics graphics;
    int cols, rows;
    int cell_w, cell_h;  // as CSI 16 t answers
    const char* title;
    int xpixel = 0;  // the window in pixels as TIOCGWINSZ gives it (0: not given)
    int ypixel = 0;
    int image_w = 0;  // the kitty image's width, where the case decides it (0: any up to 4096)
  };
  const Case cases[] = {
      {"sixel, 400 px cells", PtyGraphics::kSixel, 100, 40, 400, 400, "vorline - sixel"},
      {"kitty, 400 px cells", PtyGraphics::kKitty, 100, 40, 400, 400, "vorline - kitty graphics"},
      {"kitty, 10^6 px cells", PtyGraphics::kKitty, 100, 40, 1'000'000, 1'000'000,
       "vorline - text blocks"},
      {"kitty, 1000 x 1000 cells", PtyGraphics::kKitty, 1000, 1000, 10, 20,
       "vorline - kitty graphics"},
      {"kitty, 65535 x 65535 cells", PtyGraphics::kKitty, 65535, 65535, 10, 20,
       "vorline - kitty graphics"},
      {"sixel, 65535 x 65535 cells", PtyGraphics::kSixel, 65535, 65535, 10, 20, "vorline - sixel"},
      {"blocks, 65535 x 65535 cells", PtyGraphics::kBlocks, 65535, 65535, 10, 20,
       "vorline - text blocks"},
      // Cells of 655 x 1638 pixels by the kernel's count: not told, so CSI 16 t's count.
      {"kitty, TIOCGWINSZ of 65535 x 65535 px", PtyGraphics::kKitty, 100, 40, 10, 20,
       "vorline - kitty graphics", 65535, 65535, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool kitty = c.graphics == PtyGraphics::kKitty;
    PtyOptions o = options(kitty);
    o.graphics = c.graphics;
    o.cols = c.cols;
    o.rows = c.rows;
    o.cell_w = c.cell_w;
    o.cell_h = c.cell_h;
    o.xpixel = c.xpixel;
    o.ypixel = c.ypixel;
    // Terminals that name themselves and keep a title stack, so the title tells the presenter.
    o.xtversion = kitty ? "kitty(0.26.5)" : "XTerm(379)";
    PtyProcess p(o);
    const auto entered = p.wait_for(kEnterAlternate);
    ASSERT_TRUE(entered);
    const char* drawn = std::string_view(c.title) == "vorline - sixel"            ? "\x1bP"
                        : std::string_view(c.title) == "vorline - kitty graphics" ? "\x1b_Ga=t"
                                                                                  : "\xe2\x96";
    ASSERT_TRUE(p.wait_for(drawn, *entered)) << "nothing drawn";
    EXPECT_EQ(p.modes().title, c.title);
    // Kitty images no larger than 4096 pixels each way.
    const auto sizes = kitty_image_sizes(p.output());
    EXPECT_EQ(sizes.empty(), std::string_view(drawn) != "\x1b_Ga=t");
    for (const auto& [w, h] : sizes) {
      EXPECT_LE(w, terminal::kMaxDrawnPx);
      EXPECT_LE(h, terminal::kMaxDrawnPx);
      if (c.image_w != 0) {
        EXPECT_EQ(w, c.image_w);
      }
    }

    // Right moves the box, Enter grabs, Enter writes the text file and ends.
    hold_right(p, kitty, milliseconds(200), 6);
    let_go();
    const std::size_t mark = p.output_size();
    p.send(kitty ? kKittyEnter : "\r");
    ASSERT_TRUE(p.wait_for("\x1b[23;0t", mark)) << "no grab: the capture screen's title stays";
    let_go();
    p.send(kitty ? kKittyEnter : "\r");
    const auto status = p.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const auto box = find_box(read_file(text_path()), 8, false, 0);
    ASSERT_TRUE(box) << "no text picture written";
    EXPECT_GT(box->x, 0);
    expect_restored(p);
    EXPECT_TRUE(p.modes().kitty_images.empty());
  }
}

// Where images cannot get through, or the terminal would print the queries, a terminal that
// answers as kitty still gets the blocks. None of these keeps a title stack: no title.
TEST_F(PtyTest, InsideAMultiplexerOrOnTheLinuxConsoleTheBlocksAreUsed) {
  struct Case {
    const char* term;
    const char* environment = "";  // NAME=value, or none
  };
  const Case cases[] = {{"tmux-256color"},
                        {"xterm-256color", "TMUX=/tmp/tmux-0/default,1,0"},
                        {"screen"},
                        {"xterm-256color", "STY=1.pts-0.host"},
                        {"linux"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.environment);
    PtyOptions o = options(true);
    o.graphics = PtyGraphics::kKitty;
    o.term = c.term;
    if (*c.environment != '\0') {
      o.environment.push_back(c.environment);
    }
    PtyProcess p(o);
    wait_capture_screen(p);
    const TerminalModes m = p.modes();
    // A multiplexer would show a graphics query or take it for the pane's title: none is
    // sent, and no APC string at all.
    EXPECT_EQ(m.kitty_graphics_queries, 0);
    EXPECT_EQ(p.output().find("\x1b_"), std::string::npos);
    EXPECT_EQ(m.kitty_transmissions, 0);
    EXPECT_EQ(m.title, "");
    p.send("\x1b[27u\x1b[27;1:3u");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
    EXPECT_EQ(p.output().find("\x1b]"), std::string::npos) << "a window title";
    EXPECT_EQ(p.modes().title_depth, 0);
  }
}

// The box outline stands out from the picture under it and from the black margin in every
// colour depth, on the real program's first frame: the test card with the box at its
// top-left corner, whose top edge and left column lie next to the margin, in the window
// sizes where it once looked open on two sides. Every outline sub-pixel (those that differ
// from the picture drawn alone at that depth) differs in lightness by at least the least
// contrast from the picture there and from black.
TEST_F(PtyTest, TheOutlineStandsOutInEveryColourDepth) {
  kit::SimDevice sim;
  kit::Kit offline(sim);
  offline.set_video_mode(kit::kGraphicsMode);
  const std::string card = std::string(VORLINE_SOURCE_DIR) + "/samples/test_card.pcx";
  ASSERT_EQ(offline.show_pcx(card, 0), kit::PcxDraw::kDrawn);
  const kit::Screen plain = offline.screen();
  struct Case {
    const char* colours;
    terminal::ColourDepth depth;
    int cols;
    int rows;
  };
  const Case cases[] = {
      {"24bit", terminal::ColourDepth::kDirect, 200, 60},
      {"256", terminal::ColourDepth::k256, 200, 60},
      {"16", terminal::ColourDepth::k16, 200, 60},
      {"24bit", terminal::ColourDepth::kDirect, 80, 24},
      {"256", terminal::ColourDepth::k256, 80, 24},
      {"16", terminal::ColourDepth::k16, 80, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colours << " in " << c.cols << "x" << c.rows);
    PtyOptions o = options(false);
    o.args[0] = card;
    o.cols = c.cols;
    o.rows = c.rows;
    o.environment.push_back(std::string("VORLINE_COLOURS=") + c.colours);
    PtyProcess p(o);
    wait_capture_screen(p);
    std::size_t size = 0;
    while (p.output_size() != size) {
      size = p.output_size();
      std::this_thread::sleep_for(milliseconds(150));
    }
    const AnsiGrid grid = screen_of(p, c.cols, c.rows);
    // The picture alone, at this depth and in 24-bit colour, as the program fits it.
    const terminal::CellGeometry area = terminal::picture_area({c.cols, c.rows, 0, 0});
    terminal::BlockPresenter alone(area, c.depth);
    terminal::BlockPresenter truth(area, terminal::ColourDepth::kDirect);
    std::string bytes;
    alone.draw(plain, bytes);
    truth.draw(plain, bytes);
    int outline = 0;
    double least = 100;
    for (int y = 0; y < 2 * area.rows; ++y) {
      for (int x = 0; x < area.cols; ++x) {
        const AnsiCell& cell = grid.at(x, y / 2);
        const auto half = y % 2 == 0 ? cell.top() : cell.bottom();
        ASSERT_TRUE(half && *half) << x << "," << y << " shows no colour";
        const auto k = static_cast<std::size_t>(y * area.cols + x);
        const std::uint32_t expected = c.depth == terminal::ColourDepth::kDirect
                                           ? alone.shown()[k]
                                           : palette_colour(static_cast<int>(alone.shown()[k]));
        if (**half == expected) continue;
        ++outline;
        const double l = terminal::lightness(**half);
        least = std::min({least, std::abs(l - terminal::lightness(truth.shown()[k])), l});
      }
    }
    // The whole frame: its four sides as they come out at this scale, corners shared.
    const kit::Rect fit = alone.picture_rect();
    EXPECT_GE(outline, 2.0 * (79.0 * fit.width / 320 + 48.0 * fit.height / 200) - 4.0);
    EXPECT_GE(least, terminal::kLeastOutlineContrast);
    p.send("\x1b");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
  }
}

// The text blocks and then the text screen in each terminal's colours, through the real
// takeover: the colour depth from TERM, COLORTERM, the XTVERSION answer and VORLINE_COLOURS,
// and on the Linux console nothing but its 16 colours (read as the console reads them), of
// which the picture's greys show at least three.
TEST_F(PtyTest, TheTextBlocksComeInTheTerminalsColours) {
  struct Case {
    const char* term;
    const char* environment;  // NAME=value, or none
    const char* xtversion;
    unsigned forms;  // the ways the capture screen sets its colours
  };
  const Case cases[] = {
      {"linux", "", "", AnsiGrid::kBasicForm},
      {"xterm-256color", "", "", AnsiGrid::kIndexedForm},
      {"xterm-256color", "COLORTERM=truecolor", "", AnsiGrid::kDirectForm},
      {"xterm", "", "XTerm(379)", AnsiGrid::kDirectForm},
      {"rxvt-unicode-256color", "COLORTERM=truecolor", "", AnsiGrid::kIndexedForm},
      {"xterm-256color", "VORLINE_COLOURS=16", "", AnsiGrid::kBasicForm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.environment + " " + c.xtversion);
    PtyOptions o = options(true);
    o.term = c.term;
    o.xtversion = c.xtversion;
    if (*c.environment != '\0') {
      o.environment.push_back(c.environment);
    }
    PtyProcess p(o);
    const std::size_t drawn = wait_capture_screen(p);
    // The whole first frame: until nothing more comes for a moment.
    std::size_t size = 0;
    while (p.output_size() != size) {
      size = p.output_size();
      std::this_thread::sleep_for(milliseconds(150));
    }
    const std::string out = p.output();
    const std::size_t frame = out.rfind("\x1b[2J", drawn);
    ASSERT_NE(frame, std::string::npos);
    // The Linux console's own way with bright colours: a cell sent for any other terminal
    // would show wrongly there.
    AnsiGrid grid(o.cols, o.rows, std::string_view(c.term) == "linux");
    grid.feed(std::string_view(out).substr(frame));
    EXPECT_EQ(grid.colour_forms(), c.forms);
    if (c.forms == AnsiGrid::kBasicForm) {
      std::set<std::uint32_t> colours;
      for (int r = 0; r < o.rows; ++r) {
        for (int col = 0; col < o.cols; ++col) {
          for (const auto& half : {grid.at(col, r).top(), grid.at(col, r).bottom()}) {
            if (half && *half) colours.insert(**half);
          }
        }
      }
      for (const std::uint32_t colour : colours) {
        bool standard = false;
        for (int i = 0; i < 16; ++i) standard = standard || colour == palette_colour(i);
        EXPECT_TRUE(standard) << std::hex << colour;
      }
      EXPECT_GE(colours.size(), 3u);
    }
    // The grab: the text screen, light grey on black in the same depth (no 24-bit colour
    // on the console, which shows none, nor in GNU screen or urxvt, which show it wrongly).
    let_go();
    const std::size_t mark = p.output_size();
    p.send(kKittyEnter);
    EXPECT_NE(wait_text(p, mark, o.cols, o.rows), "");
    AnsiGrid text(o.cols, o.rows, std::string_view(c.term) == "linux");
    text.feed(std::string_view(p.output()).substr(mark));
    EXPECT_EQ(text.colour_forms(), c.forms);
    const AnsiCell& corner = text.at(0, 0);
    ASSERT_TRUE(corner.fg && corner.bg);
    for (const int shift : {16, 8, 0}) {  // 0xAAAAAA, or the 256 colours' nearest
      EXPECT_NEAR(static_cast<int>(*corner.fg >> shift & 0xFF), 0xAA, 4) << std::hex << *corner.fg;
    }
    EXPECT_EQ(*corner.bg, 0u) << std::hex << *corner.bg;
    p.send("\x1b[27u\x1b[27;1:3u");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
  }
}

// A VORLINE_COLOURS the program cannot take ends it with a message before the terminal is
// touched.
TEST_F(PtyTest, AnUnknownColourDepthIsRefused) {
  PtyOptions o = options(false);
  o.environment.push_back("VORLINE_COLOURS=truecolor");
  PtyProcess p(o);
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  const std::string out = p.output();
  EXPECT_NE(out.find("vorline: VORLINE_COLOURS is \"truecolor\": it takes 24bit, 256 or 16"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(kEnterAlternate), std::string::npos);
  EXPECT_EQ(p.modes().attribute_queries, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PixelTerminal, testing::ValuesIn(kPixelCases),
                         [](const testing::TestParamInfo<PixelCase>& p) { return p.param.name; });

// Quick taps, one at a time, alternating between two arrows so the box can always move:
// each must move the box, however long the program sleeps while nothing happens. With
// the kitty protocol a tap's press and release come in one read.
struct TapCase {
  const char* name;
  PtyGraphics graphics;
  bool kitty_keys;
  const char* first_frame;  // what the capture screen's first frame begins with
};

const TapCase kTapCases[] = {
    {"blocks_legacy_keys", PtyGraphics::kBlocks, false, "\xe2\x96"},
    {"blocks_kitty_keys", PtyGraphics::kBlocks, true, "\xe2\x96"},
    {"sixel", PtyGraphics::kSixel, false, "\x1bP"},
    {"kitty", PtyGraphics::kKitty, true, "\x1b_Ga=t"},
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class Taps : public PtyTest, public testing::WithParamInterface<TapCase> {};

TEST_P(Taps, EveryTapRedrawsTheBox) {
  const TapCase& c = GetParam();
  PtyOptions o = options(c.kitty_keys);
  o.graphics = c.graphics;
  o.xpixel = c.graphics == PtyGraphics::kBlocks ? 0 : o.cols * o.cell_w;
  o.ypixel = c.graphics == PtyGraphics::kBlocks ? 0 : o.rows * o.cell_h;
  PtyProcess p(o);
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  ASSERT_TRUE(p.wait_for(c.first_frame, *entered));
  // Output that stops for this long means the moves a tap gave are over: a held key moves
  // the box at every tick, 55 ms apart.
  const auto wait_quiet = [&p] {
    std::size_t size = p.output_size();
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(milliseconds(150));
      if (p.output_size() == size) return;
      size = p.output_size();
    }
  };
  wait_quiet();
  constexpr int kTaps = 20;
  int redrawn = 0;
  for (int i = 0; i < kTaps; ++i) {
    const bool right = i % 2 == 0;
    const std::size_t before = p.output_size();
    if (c.kitty_keys) {
      p.send(right ? "\x1b[C\x1b[1;1:3C" : "\x1b[B\x1b[1;1:3B");
    } else {
      p.send(right ? "\x1b[C" : "\x1b[B");
    }
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(1000);
    while (p.output_size() == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    if (p.output_size() != before) ++redrawn;
    wait_quiet();
  }
  EXPECT_EQ(redrawn, kTaps);
  p.send(c.kitty_keys ? "\x1b[27u\x1b[27;1:3u" : "\x1b");
  ASSERT_TRUE(p.wait_exit());
  expect_restored(p);
}

INSTANTIATE_TEST_SUITE_P(Terminals, Taps, testing::ValuesIn(kTapCases),
                         [](const testing::TestParamInfo<TapCase>& test_case) {
                           return test_case.param.name;
                         });

TEST_F(PtyTest, WithoutATerminalAPictureThatPassesEndsWithAMessage) {
  // A session of its own and no terminal at all: stdin, stdout and stderr are files.
  const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    std::FILE* o = std::freopen(out.c_str(), "w", stdout);
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    std::FILE* i = std::freopen("/dev/null", "r", stdin);
    if (o == nullptr || e == nullptr || i == nullptr) {
      ::_exit(126);
    }
    ::execl(VORLINE_BINARY, "vorline", picture_path().c_str(), text_path().c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_NE(read_file(err).find("vorline: no terminal"), std::string::npos) << read_file(err);
  EXPECT_EQ(read_file(out), "");
  EXPECT_FALSE(fs::exists(text_path()));
}

// ---- Writing the text file to targets that used to lose data or hang ----

// What the user named as the text file, and what Enter to write must then do: write it, or
// keep the user in text mode with the reason.
struct WriteTarget {
  const char* name;
  // Makes the target in the test's folder; returns the output argument.
  std::function<std::string(const fs::path&)> make;
  bool size_limit;      // run under ulimit -f 1: the 1,944 bytes do not fit
  const char* failure;  // the reason after "vorline: cannot write OUT: ", or "" if written
  // Done to the target in text mode, after the checks at the start have passed.
  std::function<void(const std::string& out)> meanwhile = nullptr;
  // Run as the unprivileged user nobody (setpriv), for whom permissions count.
  bool as_nobody = false;
};

constexpr uid_t kNobody = 65534;

std::string made_old_file(const fs::path& p) {
  std::ofstream(p, std::ios::binary) << "old";
  return p.string();
}

const WriteTarget kWriteTargets[] = {
    // Was: killed by SIGXFSZ with the terminal raw and a temporary file left.
    {"size_limit", [](const fs::path& d) { return made_old_file(d / "old.txt"); }, true,
     "File too large"},
    // Was: a hang in open() with the keyboard taken.
    {"pipe_without_reader",
     [](const fs::path& d) {
       EXPECT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
       return (d / "pipe").string();
     },
     false, "no reader"},
    // Were: "File name too long", the temporary name being 16 characters longer.
    {"name_of_240", [](const fs::path& d) { return (d / std::string(240, 'a')).string(); }, false,
     ""},
    {"name_of_255_replaced",
     [](const fs::path& d) { return made_old_file(d / std::string(255, 'b')); }, false, ""},
    // Were: art thrown away with the alternate screen, or a read-only file replaced.
    {"folder_removed_meanwhile",
     [](const fs::path& d) {
       fs::create_directory(d / "art");
       return (d / "art" / "out.txt").string();
     },
     false, "No such file or directory",
     [](const std::string& out) { fs::remove(fs::path(out).parent_path()); }},
    {"made_read_only_meanwhile",
     [](const fs::path& d) {
       const std::string out = made_old_file(d / "keep.txt");
       EXPECT_EQ(::chown(out.c_str(), kNobody, kNobody), 0);
       return out;
     },
     false, "Permission denied",
     [](const std::string& out) { EXPECT_EQ(::chmod(out.c_str(), 0444), 0); }, true},
};

void PrintTo(const WriteTarget& t, std::ostream* os) { *os << t.name; }

class WriteTo : public PtyTest, public testing::WithParamInterface<WriteTarget> {};

TEST_P(WriteTo, WritesOrSaysWhyAndLosesNothing) {
  const WriteTarget& t = GetParam();
  const std::string out = t.make(dir_);
  // Not read through a pipe: that open would wait for a writer.
  const auto contents = [&] { return fs::is_fifo(out) ? std::string() : read_file(out); };
  const std::string before = contents();
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Afterwards the folder holds what it held and the text file: no temporary file.
  std::vector<std::string> entries_after = entries();
  if (!fs::exists(out)) entries_after.push_back(fs::path(out).filename());
  std::sort(entries_after.begin(), entries_after.end());

  PtyOptions o = options(false);
  o.args = {picture_path().string(), out};
  if (t.as_nobody) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
      GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    }
    fs::permissions(dir_, fs::perms::all);
    o.args.insert(o.args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", "--", o.program});
    o.program = "/usr/bin/setpriv";
  }
  if (t.size_limit) {
    o.args.insert(o.args.begin(), {"-c", "ulimit -f 1; exec \"$0\" \"$@\"", o.program});
    o.program = "/bin/sh";
  }
  PtyProcess p(o);
  wait_capture_screen(p);
  const std::size_t mark = p.output_size();
  p.send("\r");
  const std::string text = wait_text(p, mark);
  if (t.meanwhile) t.meanwhile(out);
  // What a failed write must leave: the folder as it is before Enter.
  if (*t.failure != '\0') entries_after = entries();
  let_go();
  const std::size_t written_at = p.output_size();
  p.send("\r");
  const std::string message = "cannot write " + out + ": " + t.failure;
  if (*t.failure != '\0') {
    // The art is kept: text mode goes on with the reason on the hint line, Enter tries
    // again and ESC gives up.
    const std::string hint = std::string("cannot write: ") + t.failure + "  Enter tries again";
    EXPECT_TRUE(p.wait_for(hint, written_at)) << hint;
    EXPECT_FALSE(p.wait_exit(milliseconds(300))) << "the art was thrown away";
    EXPECT_TRUE(p.modes().alternate);
    let_go();
    p.send("\x1b");
  }
  const auto status = p.wait_exit();
  ASSERT_TRUE(status) << "still running";
  expect_restored(p);
  EXPECT_EQ(entries(), entries_after) << "something was left behind, or nothing written";
  if (*t.failure == '\0') {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(read_file(out), text);
    return;
  }
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  const std::string closing = p.output().substr(p.output().rfind(kTitleLine));
  EXPECT_NE(closing.find("vorline: " + message + "\r\nvorline: nothing written\r\n"),
            std::string::npos)
      << closing;
  EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, WriteTo, testing::ValuesIn(kWriteTargets),
                         [](const testing::TestParamInfo<WriteTarget>& p) { return p.param.name; });

// An output that is the picture itself was replaced by its own text art without a word; it
// is refused before the terminal is touched.
TEST_F(PtyTest, AnOutputThatIsThePictureIsRefusedBeforeTheTerminalIsTaken) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& picture)> other_name;
  };
  const Case cases[] = {
      {"same path", [](const fs::path& pic) { return pic.string(); }},
      {"hard link",
       [](const fs::path& pic) {
         const fs::path link = pic.parent_path() / "hard.pcx";
         fs::create_hard_link(pic, link);
         return link.string();
       }},
      {"symbolic link",
       [](const fs::path& pic) {
         const fs::path link = pic.parent_path() / "art.txt";
         fs::create_symlink(pic.filename(), link);
         return link.string();
       }},
  };
  const std::string picture = read_file(picture_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = c.other_name(picture_path());
    PtyOptions o = options(false);
    o.args = {picture_path().string(), out};
    PtyProcess p(o);
    const auto status = p.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    EXPECT_NE(p.output().find("vorline: " + out +
                              " is the picture itself; name another file for the text"),
              std::string::npos)
        << p.output();
    EXPECT_EQ(p.modes().entered_alternate, 0);
    EXPECT_EQ(p.modes().kitty_queries, 0);
    EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
    EXPECT_EQ(read_file(picture_path()), picture);
  }
}

// A signal while the text file's temporary is being written: the terminal's own handler
// restores the terminal and removes the temporary, then the signal ends the program. The
// device runs as the program runs it, with the temporary made by the kit at the moment the
// signal comes, which the program's write cannot be made to wait at.
TEST_F(PtyTest, ASignalWhileWritingLeavesNoTemporaryFile) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PtyOptions o = options(false);
    const std::string picture = picture_path().string();
    const std::string folder = dir_.string();
    o.run_in_child = [picture, folder, sig]() noexcept {
      terminal::TerminalDevice device(terminal::process_environment(), {});
      kit::Kit kit(device);
      kit.install_key_handler(true);
      kit.set_video_mode(kit::kGraphicsMode);
      kit.show_pcx(picture, 0);
      kit.key_down(kit::scan::kEsc);  // a pause point: the screen is shown
      const kit::PendingTemporary temp(folder);
      if (temp.fd() >= 0 && ::write(temp.fd(), "half", 4) == 4) {
        ::raise(sig);
      }
    };
    PtyProcess p(o);
    wait_capture_screen(p);
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    expect_restored(p);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"bands.pcx"});
  }
}

// A terminal that is no screen at all is refused before a byte is sent to it.
TEST_F(PtyTest, TermDumbIsRefusedBeforeAnythingIsWritten) {
  PtyOptions o = options(false);
  o.term = "dumb";
  PtyProcess p(o);
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  const std::string out = p.output();
  EXPECT_NE(out.find("vorline: this terminal (TERM=dumb) cannot show the picture"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << testing::PrintToString(out);
  EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
}

// A terminal that takes the kitty flags but reports no releases (flag 2 stays off, as
// tmux's kitty-keyboard patches do): its keys follow the legacy hold rules, so one press of
// Right moves the box a step or two, and Enter and Esc sent as CSI u work once each.
TEST_F(PtyTest, KittyFlagsWithoutReleasesFallBackToTheLegacyHold) {
  PtyOptions o = options(true);
  o.kitty_releases = false;
  PtyProcess p(o);
  wait_capture_screen(p);
  EXPECT_EQ(p.modes().kitty_queries, 2) << "asked again after the push";
  p.send("\x1b[C");
  std::this_thread::sleep_for(milliseconds(1000));
  const std::size_t mark = p.output_size();
  p.send("\x1b[13u");
  const auto box = find_box(wait_text(p, mark), 8, false, 0);
  ASSERT_TRUE(box);
  EXPECT_LE(box->x, 4) << "the box ran on by itself";
  EXPECT_EQ(box->y, 0);
  let_go();
  p.send("\x1b[27u");
  const auto status = p.wait_exit(milliseconds(3000));
  ASSERT_TRUE(status) << "Esc did not end text mode";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_FALSE(fs::exists(text_path()));
  expect_restored(p);
}

// In a locale without UTF-8 the bytes 0x80-0x9f are controls (0x84 moves the cursor down,
// 0x96 protects characters from erasing): the picture comes as spaces on their colours, the
// hints and the closing lines in ASCII, and nothing above 0x7f reaches the terminal.
TEST_F(PtyTest, WithoutUtf8NoByteAboveAsciiReachesTheTerminal) {
  const char* locales[] = {"LC_ALL=C", "LC_ALL=POSIX"};
  for (const char* locale : locales) {
    SCOPED_TRACE(locale);
    const fs::path out_path = dir_ / "caf\xc3\xa9.txt";
    fs::remove(out_path);
    PtyOptions o = options(false);
    o.args = {picture_path().string(), out_path.filename().string()};
    o.environment.push_back(locale);
    PtyProcess p(o);
    ASSERT_TRUE(p.wait_for("\x1b[48;5;"));  // the picture's first background
    p.send("\x1b[C");
    let_go();
    const std::size_t mark = p.output_size();
    p.send("\r");
    EXPECT_FALSE(wait_text(p, mark).empty());
    p.send("\r");
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // What the device sent; the program's own message after it (on standard error) is not
    // the terminal device's.
    const std::string all = p.output();
    const std::string out = all.substr(0, all.find("vorline: wrote"));
    const auto high = std::find_if(out.begin(), out.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(high, out.end())
        << "at byte " << (high - out.begin()) << ": "
        << testing::PrintToString(out.substr(
               static_cast<std::size_t>(std::max<long>(0, high - out.begin() - 20)), 40));
    EXPECT_NE(out.find("caf?.txt"), std::string::npos) << "the hint names the file in ASCII";
    EXPECT_EQ(read_file(out_path).size(), 1944u);
    expect_restored(p);
  }
}

// A in a real terminal, in both keyboard encodings: the screen shows what vorline-grab
// --auto prints for the box, a second A goes back, and Enter writes what the screen shows.
TEST_F(PtyTest, AFitsTheCharactersAndASecondAGoesBack) {
  const std::string grab_command =
      std::string(VORLINE_GRAB_BINARY) + " --auto --crlf '" + picture_path().string() + "' 0 0";
  std::string fitted;
  if (FILE* pipe = ::popen(grab_command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      fitted.append(buffer, n);
    }
    ASSERT_EQ(::pclose(pipe), 0);
  }
  ASSERT_EQ(fitted.size(), 1944u);
  const std::string grabbed = expected_text(0, 0, 8, false, 0);
  ASSERT_NE(fitted, grabbed) << "the box's tones should suit other characters than detail 8's";
  for (const bool kitty : {false, true}) {
    SCOPED_TRACE(kitty ? "kitty keys" : "legacy keys");
    fs::remove(text_path());
    PtyProcess p(options(kitty));
    wait_capture_screen(p);
    std::size_t mark = p.output_size();
    p.send(kitty ? kKittyEnter : "\r");
    ASSERT_EQ(wait_text(p, mark), grabbed);
    const char* a_key = kitty ? "\x1b[97u\x1b[97;1:3u" : "a";
    for (const std::string& shown : {fitted, grabbed, fitted}) {
      let_go();
      mark = p.output_size();
      p.send(a_key);
      EXPECT_EQ(wait_text(p, mark), shown);
    }
    let_go();
    p.send(kitty ? kKittyEnter : "\r");
    const std::optional<int> status = p.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(read_file(text_path()), fitted);
    expect_restored(p);
  }
}

// A terminal that answers nothing (not even DA1, which every terminal answers) is waited for
// once, and not asked again: it gets the text blocks, and the keys work.
TEST_F(PtyTest, ATerminalThatAnswersNothingIsAskedOnce) {
  PtyOptions o = options(false);
  o.silent = true;
  PtyProcess p(o);
  wait_capture_screen(p);
  EXPECT_EQ(p.modes().attribute_queries, 1);
  EXPECT_EQ(p.modes().kitty_graphics_queries, 0);
  p.send("\x1b");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored(p);
}

}  // namespace
}  // namespace vorline::test
