/*
 * Runs Kit against a simulated device whose clock, key events and console text the tests set up or
 * read back. Polls such as key_down and last_key, and waits such as wait_ticks, are where pending
 * drawing is presented; an idle poll also sleeps, which moves the simulated time on. The timing
 * tests therefore depend on the order of the polls, and each test builds its own device and Kit so
 * that no state carries over.
 */
#include "kit/kit.h"

#include <gtest/gtest.h>

#include "kit/clock.h"
#include "kit/sim_device.h"

namespace vorline::kit {
namespace {

TEST(Kit, PrintTurnsEveryLineFeedIntoCarriageReturnLineFeed) {
  SimDevice dev;
  Kit kit(dev);
  kit.print("a\nb\n\n");
  kit.print("c");
  EXPECT_EQ(dev.console(), "a\r\nb\r\n\r\nc");
}

TEST(Kit, ResetScreenWritesEraseDisplayOnlyInATextMode) {
  SimDevice dev;
  Kit kit(dev);
  kit.set_video_mode(kGraphicsMode);
  kit.reset_screen();
  EXPECT_EQ(dev.console(), "");
  kit.set_video_mode(kColorTextMode);
  kit.reset_screen();
  // The exact match also shows that neither mode change writes to the console.
  EXPECT_EQ(dev.console(), "\x1b[2J");
}

TEST(Kit, StartsInTheColourTextModeAndReportsModeChanges) {
  SimDevice dev;
  Kit kit(dev);
  EXPECT_EQ(kit.get_video_mode(), kColorTextMode);
  kit.set_video_mode(kGraphicsMode);
  EXPECT_EQ(kit.get_video_mode(), kGraphicsMode);
  kit.set_video_mode(7);
  EXPECT_EQ(kit.get_video_mode(), 7);
}

TEST(Kit, DrawingReachesTheDeviceAtTheNextPollOnce) {
  SimDevice dev;
  Kit kit(dev);
  std::vector<int> shown;  // the outline count at each present
  dev.on_present = [&](const Screen& s, std::int64_t) {
    shown.push_back(static_cast<int>(s.outlines().size()));
  };
  kit.install_key_handler(true);
  kit.set_video_mode(kGraphicsMode);
  kit.set_color(255);
  kit.draw_box_xor(0, 78, 0, 47);
  EXPECT_TRUE(shown.empty()) << "nothing is shown before a pause point";
  kit.key_down(scan::kUp);
  kit.key_down(scan::kDown);
  // Three polls follow one drawing: the first presents it, and the other two find nothing new to
  // show.
  kit.last_key();
  EXPECT_EQ(shown, std::vector<int>{1}) << "one present per change, not per poll";
  // Drawing the same box again with XOR removes it, so the next present has 0 outlines.
  kit.draw_box_xor(0, 78, 0, 47);
  kit.wait_ticks(1);
  EXPECT_EQ(shown, (std::vector<int>{1, 0}));
}

TEST(Kit, KeysReachTheKeyStatesOnlyWhileTheKeyboardIsTaken) {
  SimDevice dev;
  Kit kit(dev);
  dev.tap(0.0, scan::kN, 5.0);  // typed before the takeover
  dev.press(20.0, scan::kLeft);
  dev.release(40.0, scan::kLeft);
  // The clock must pass the tap, over at 5 ms, but stop short of the press at 20 ms, which has to
  // come after the takeover.
  dev.wait_until(10'000'000);
  kit.install_key_handler(true);
  EXPECT_EQ(kit.last_key(), 0);
  // An idle poll sleeps until something changes, so each loop ends on the key's change.
  int down = 0;
  while (dev.now_ms() < 25.0 && down == 0) down = kit.key_down(scan::kLeft);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(kit.last_key(), scan::kLeft);
  while (dev.now_ms() < 45.0 && down == 1) down = kit.key_down(scan::kLeft);
  EXPECT_EQ(down, 0);
  // The second call finds the keyboard already given back and must not release it again.
  kit.install_key_handler(false);
  kit.install_key_handler(false);
  EXPECT_EQ(dev.takeovers(), 1);
  EXPECT_EQ(dev.releases_of_keyboard(), 1);
}

TEST(Kit, ShowPcxDoesNothingInATextMode) {
  SimDevice dev;
  Kit kit(dev);
  // The path does not exist, so kDrawn means that the missing file did not matter; a new Kit is
  // already in a text mode.
  EXPECT_EQ(kit.show_pcx("/no/such/file.pcx", 0), PcxDraw::kDrawn);
}

TEST(Kit, IdlePollingAdvancesTimeSoARunawayLoopEnds) {
  SimDevice dev;
  Kit kit(dev);
  // The loop below has no exit of its own: only simulated time reaching this limit ends it.
  dev.set_time_limit_ms(100.0);
  kit.install_key_handler(true);
  EXPECT_THROW(
      {
        for (;;) kit.key_down(scan::kEnter);
      },
      SimulationRunaway);
}

TEST(Kit, APassOfPollsSleepsOnceWhenItComesRoundAgain) {
  SimDevice dev;
  Kit kit(dev);
  kit.install_key_handler(true);
  auto pass = [&] {
    kit.key_down(scan::kUp);
    kit.key_down(scan::kDown);
    kit.key_down(scan::kEnter);
    return kit.last_key();
  };
  pass();
  EXPECT_LT(dev.now_ms(), 0.1) << "the first round of questions does not sleep";
  pass();
  const double after_two = dev.now_ms();
  const double first_tick_ms = static_cast<double>(time_of_tick(1)) / 1e6;
  // The repeated question about Up sleeps until tick 1; a second sleep in the pass would overshoot
  // it.
  EXPECT_NEAR(after_two, first_tick_ms, 0.1)
      << "one sleep per pass, until the next tick, not one per poll";

  // A key that arrives during the sleep is acted on by the same pass, with no more sleeps.
  dev.press(after_two + 0.5, scan::kEnter);
  kit.key_down(scan::kUp);  // comes round again: sleeps, and wakes for the press
  const double woke = dev.now_ms();
  EXPECT_NEAR(woke, after_two + 0.5, 0.01);
  kit.key_down(scan::kDown);
  EXPECT_EQ(kit.key_down(scan::kEnter), 1);
  EXPECT_LT(dev.now_ms() - woke, 0.01);
}

}  // namespace
}  // namespace vorline::kit
