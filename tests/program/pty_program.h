#pragma once
// The real program in a pseudo-terminal: the fixture and helpers the program tests share,
// what a user at a terminal sees and can do, with the keys sent as terminals send them.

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

namespace fs = std::filesystem;

// A cursor position in the program's output: CUP (`CSI row ; col H`) or CHA (`CSI col G`),
// with its numbers (an empty one is 0).
struct CursorMove {
  char final_byte = 0;
  int first = 0;
  std::optional<int> second;
};

inline std::vector<CursorMove> cursor_moves(std::string_view out) {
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
// column 80 its pixel lay on, and in which of the stripes 40 rows high, which begin three
// rows earlier in odd columns than in even ones. A grab near the top-left corner then shows
// exactly where the box was, though it reads every second row: the stripes' edges lie on
// rows of both parities, and of the three rows between an odd column's edge and an even
// one's, a grab reads one or two, where a box one column to the side reads the other stripe.
inline int picture_index(int x, int y) {
  const int stripe = ((y + 3 * (x & 1)) / 40) & 1;
  return 64 + (x >= 80 ? 64 : 0) + 64 * stripe;
}

constexpr const char* kRamp = " ',!.%:+il|#?IOXgm*HQSUW$&0K8E@N";

// The 24 lines a grab with the box at (x, y) prints and writes, CR LF after each.
inline std::string expected_text(int x, int y, int detail, bool reversed, int rotation) {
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
inline std::optional<BoxAt> find_box(const std::string& text, int detail, bool reversed,
                                     int rotation) {
  for (int y = 0; y <= 152; ++y) {
    for (int x = 0; x <= 240; ++x) {
      if (expected_text(x, y, detail, reversed, rotation) == text) {
        return BoxAt{x, y};
      }
    }
  }
  return std::nullopt;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kEnterAlternate = "\x1b[?1049h";
constexpr const char* kLeaveAlternate = "\x1b[?1049l";
// The mouse reporting modes the capture screen asks for: presses, drags, SGR encoding.
inline const std::set<int> kMouseModes = {1000, 1002, 1006};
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

}  // namespace vorline::test
