// The keys in a pseudo-terminal: legacy and kitty encodings, the big steps, taps, a terminal
// that takes the kitty flags without releases, and A.

#include <gtest/gtest.h>

#include "program/pty_program.h"

namespace vorline::test {
namespace {

// The tests tell where the box went from the text it grabbed: a box a step or two from where
// it began, which is all that a short hold moves it on a busy machine, must grab a text of
// its own. (With the stripes a single row apart, a box at 1,0 grabbed what one at 0,0 did.)
TEST(PtyPicture, EveryBoxNearTheCornerGrabsATextOfItsOwn) {
  std::set<std::string> texts;
  for (int y = 0; y <= 8; ++y) {
    for (int x = 0; x <= 8; ++x) {
      EXPECT_TRUE(texts.insert(expected_text(x, y, 8, false, 0)).second)
          << "a box at " << x << "," << y << " grabs what another does";
    }
  }
}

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

}  // namespace
}  // namespace vorline::test
