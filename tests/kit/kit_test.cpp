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
  kit.last_key();
  EXPECT_EQ(shown, std::vector<int>{1}) << "one present per change, not per poll";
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
  kit.install_key_handler(false);
  kit.install_key_handler(false);
  EXPECT_EQ(dev.takeovers(), 1);
  EXPECT_EQ(dev.releases_of_keyboard(), 1);
}

TEST(Kit, TheMouseComesInOrderAndItsStateFollowsIt) {
  using Kind = MouseInput::Kind;
  SimDevice dev;
  Kit kit(dev);
  const MouseInput before{Kind::kPress, 0, ScreenPixel{1, 1}, 0, 0, false};
  const MouseInput press{Kind::kPress, 0, ScreenPixel{100, 50}, 0, 0, false};
  const MouseInput drag{Kind::kMotion, 0, ScreenPixel{120, 60}, 0, 0, false};
  const MouseInput outside{Kind::kMotion, 0, std::nullopt, 0, 0, false};
  const MouseInput release{Kind::kRelease, 0, ScreenPixel{130, 70}, 0, 0, false};
  const MouseInput right{Kind::kPress, 2, ScreenPixel{5, 5}, 0, 0, false};
  dev.mouse(0.0, before);  // before the takeover: never delivered
  dev.mouse(20.0, press);
  dev.mouse(20.0, drag);
  dev.mouse(30.0, outside);
  dev.mouse(40.0, release);
  dev.mouse(50.0, right);
  dev.wait_until(10'000'000);
  kit.install_key_handler(true);
  EXPECT_TRUE(kit.take_mouse().empty());
  std::vector<MouseInput> got;
  // An idle poll sleeps until the mouse does something, as it does for keys.
  while (dev.now_ms() < 25.0 && got.empty()) got = kit.take_mouse();
  EXPECT_EQ(got, (std::vector<MouseInput>{press, drag}));
  EXPECT_EQ(kit.mouse_state(), (MouseState{ScreenPixel{120, 60}, true}));
  got.clear();
  while (dev.now_ms() < 35.0 && got.empty()) got = kit.take_mouse();
  EXPECT_EQ(got, std::vector<MouseInput>{outside});
  EXPECT_EQ(kit.mouse_state(), (MouseState{std::nullopt, true})) << "outside the picture";
  got.clear();
  while (dev.now_ms() < 45.0 && got.empty()) got = kit.take_mouse();
  EXPECT_EQ(kit.mouse_state(), (MouseState{ScreenPixel{130, 70}, false}));
  got.clear();
  while (dev.now_ms() < 55.0 && got.empty()) got = kit.take_mouse();
  EXPECT_EQ(got, std::vector<MouseInput>{right});
  EXPECT_EQ(kit.mouse_state(), (MouseState{ScreenPixel{5, 5}, false})) << "the left is up";
}

TEST(Kit, ShowPcxDoesNothingInATextMode) {
  SimDevice dev;
  Kit kit(dev);
  EXPECT_EQ(kit.show_pcx("/no/such/file.pcx", 0), PcxDraw::kDrawn);
}

TEST(Kit, IdlePollingAdvancesTimeSoARunawayLoopEnds) {
  SimDevice dev;
  Kit kit(dev);
  dev.set_time_limit_ms(100.0);
  kit.install_key_handler(true);
  EXPECT_THROW(
      {
        for (;;) kit.key_down(scan::kEnter);
      },
      SimulationRunaway);
}

// A loop that reads the clock may act on the next tick and sleeps until it; a loop waiting
// for keys alone sleeps until a key comes, however far off.
TEST(Kit, APassOfPollsSleepsOnceWhenItComesRoundAgain) {
  struct Case {
    const char* loop;
    bool reads_clock;
    double wakes_at_ms;
  };
  const double first_tick_ms = static_cast<double>(time_of_tick(1)) / 1e6;
  const double key_at_ms = 300.0;
  for (const Case& c :
       {Case{"reads the clock", true, first_tick_ms}, Case{"keys only", false, key_at_ms}}) {
    SCOPED_TRACE(c.loop);
    SimDevice dev;
    Kit kit(dev);
    kit.install_key_handler(true);
    dev.press(key_at_ms, scan::kEsc);
    auto pass = [&] {
      kit.key_down(scan::kUp);
      kit.key_down(scan::kDown);
      kit.key_down(scan::kEnter);
      if (c.reads_clock) {
        kit.tick_count();
      }
      return kit.last_key();
    };
    pass();
    EXPECT_LT(dev.now_ms(), 0.1) << "the first round of questions does not sleep";
    pass();
    const double after_two = dev.now_ms();
    EXPECT_NEAR(after_two, c.wakes_at_ms, 0.1) << "one sleep per pass, not one per poll";

    // A key that arrives during the sleep is acted on by the same pass, with no more sleeps.
    dev.press(after_two + 0.5, scan::kEnter);
    kit.key_down(scan::kUp);  // comes round again: sleeps, and wakes for the press
    const double woke = dev.now_ms();
    EXPECT_NEAR(woke, after_two + 0.5, 0.01);
    kit.key_down(scan::kDown);
    EXPECT_EQ(kit.key_down(scan::kEnter), 1);
    EXPECT_LT(dev.now_ms() - woke, 0.01);
  }
}

// A loop waiting for keys alone sleeps until the next key event, which for a key just
// pressed may be its release. Wherever in a pass the press arrives, the loop must see the
// key down before it sleeps again.
TEST(Kit, APressAtAnyQuestionOfAPassIsSeenBeforeItsRelease) {
  // The sim's clock moves a microsecond a poll: a pass of three polls asks Up at 1 us,
  // Enter at 2 us and the last key at 3 us.
  for (const double press_at_ms : {0.001, 0.002, 0.003}) {
    SCOPED_TRACE(press_at_ms);
    SimDevice dev;
    dev.set_time_limit_ms(1000);
    Kit kit(dev);
    kit.install_key_handler(true);
    dev.tap(press_at_ms, scan::kEnter, 120.0);
    dev.press(500.0, scan::kEsc);
    bool seen = false;
    for (;;) {
      kit.key_down(scan::kUp);
      seen = seen || kit.key_down(scan::kEnter) != 0;
      if (kit.last_key() == scan::kEsc) {
        break;
      }
    }
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace vorline::kit
