// The key hints beside the screens and the exit text left with the device, on the simulated
// machine: what a user is told while the box moves and the detail changes.

#include "converter/key_hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/keyboard.h"
#include "kit/sim_device.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;

std::string capture_hint_at(int x, int y) {
  return "arrows move  Enter grabs  Tab preview  ESC or q quits  box at " + std::to_string(x) +
         "," + std::to_string(y) +
         "  Shift/Ctrl+arrows 8/32  Home/End/PgUp/PgDn edges  click or drag to place";
}

std::string text_hint_for(int detail, const std::string& file) {
  return "U/D detail " + std::to_string(detail) +
         "  L/R chars  A fits  N reverse  Space reclip  ESC or q quits  Enter writes " + file;
}

TEST(KeyHints, FollowTheBoxInCaptureModeAndTheDetailInTextMode) {
  test::TempDir dir;
  test::write_pcx(dir.file("p.pcx"), test::band_picture());
  const std::string out = dir.file("out.txt");
  test::SimMachine m;
  // The hint shown with each mode, in the order the screens were shown, once per change.
  std::vector<std::pair<bool, std::string>> seen;
  m.device.on_present = [&](const kit::Screen& s, std::int64_t) {
    const std::pair<bool, std::string> now{s.graphics(), s.hint()};
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  };
  m.device.press(100, scan::kDown);  // held for a few ticks: the box goes down a pixel each
  m.device.release(300, scan::kDown);
  m.device.tap(1000, scan::kEnter);
  m.device.tap(2000, scan::kDown);  // detail 7
  m.device.tap(3000, scan::kEsc);
  EXPECT_EQ(m.run({dir.file("p.pcx"), out}), 0);

  // Every step down is told; the text screen then tells the detail and the file.
  const int steps = static_cast<int>(seen.size()) - 3;
  EXPECT_GE(steps, 2) << "the box did not move";
  std::vector<std::pair<bool, std::string>> expected;
  for (int y = 0; y <= steps; ++y) expected.emplace_back(true, capture_hint_at(0, y));
  expected.emplace_back(false, text_hint_for(8, out));
  expected.emplace_back(false, text_hint_for(7, out));
  EXPECT_EQ(seen, expected);
}

// The mouse is offered last, where the device reports it, and the rest of the line is the same.
TEST(KeyHints, TheCaptureLineOffersTheMouseOnlyWhereItIsReported) {
  const std::string keys = "arrows move  Enter grabs  Tab preview  ESC or q quits  box at 3,4";
  const std::string steps = "  Shift/Ctrl+arrows 8/32  Home/End/PgUp/PgDn edges";
  const std::string mouse = "  click or drag to place";
  struct Case {
    bool after_ctrl_c;
    bool mouse_offered;
    std::string hint;
  };
  const Case cases[] = {
      {false, true, keys + steps + mouse},
      {false, false, keys + steps},
      // After Ctrl-C the line says how to quit and where the box is, and nothing more.
      {true, true, "Ctrl-C does not quit: ESC or q quits  box at 3,4"},
      {true, false, "Ctrl-C does not quit: ESC or q quits  box at 3,4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    EXPECT_EQ(capture_hint(CaptureBox{3, 4}, c.after_ctrl_c, "", c.mouse_offered), c.hint);
  }
}

TEST(KeyHints, TheExitTextIsWhatTheExitSequencePrintsAfterTheClear) {
  test::TempDir dir;
  test::write_pcx(dir.file("p.pcx"), test::band_picture());
  test::SimMachine m;
  m.device.tap(300, scan::kEsc);
  EXPECT_EQ(m.run({dir.file("p.pcx"), dir.file("out.txt")}), 0);
  EXPECT_EQ("\x1b[2J" + m.device.exit_text(), test::exit_sequence_bytes());
}

}  // namespace
}  // namespace vorline::converter
