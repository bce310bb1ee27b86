// What the windows show: keys typed early, redirected output, resizes, the hint rows at every
// size, q, NO_COLOR and the title.

#include <gtest/gtest.h>

#include "program/pty_program.h"

namespace vorline::test {
namespace {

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
      "arrows move  Enter grabs  Tab preview  ESC or q quits  box at 0,0  "
      "Shift/Ctrl+arrows 8/32  Home/End/PgUp/PgDn edges  click or drag to place";
  const std::string reminder =
      "text mode: U/D detail  L/R chars  A fits  N reverse  Space reclip  Enter writes";
  for (const Window& w : windows) {
    SCOPED_TRACE(std::to_string(w.cols) + " x " + std::to_string(w.rows));
    // A line as the grid reads it back: the items that fit the window whole (two spaces
    // apart), the last item cut at the edge, no trailing spaces.
    const auto cut = [&w](const std::string& line) {
      const auto cols = static_cast<std::size_t>(w.cols);
      if (line.size() <= cols) return line;
      const std::size_t end = line.rfind("  ", cols);
      const bool in_the_last_item = line.find("  ", cols) == std::string::npos;
      std::string shown = line.substr(0, end == std::string::npos || in_the_last_item ? cols : end);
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

}  // namespace
}  // namespace vorline::test
