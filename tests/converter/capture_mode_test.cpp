// Capture mode: the box, its limits and pace, and the two ways out.

#include "converter/capture_mode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "converter/program_state.h"
#include "kit/keyboard.h"
#include "kit/kit.h"
#include "kit/sim_device.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = test::band_picture();
    test::write_pcx(dir_.file("p.pcx"), picture_);
    state_.image_path = dir_.file("p.pcx");
    state_.saved_mode = kit::kColorTextMode;
    kit_.install_key_handler(true);
  }

  test::TempDir dir_;
  kit::PcxPicture picture_;
  ProgramState state_;
  kit::SimDevice device_;
  kit::Kit kit_{device_};
};

struct Hold {
  int scan_code;
  double from_ms;
  double to_ms;
};

struct LimitCase {
  const char* name;
  std::vector<Hold> holds;
  std::int16_t x;
  std::int16_t y;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class BoxLimitTest : public CaptureTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BoxLimitTest, BoxStopsAtTheScreenEdges) {
  const LimitCase& c = GetParam();
  double end = 0;
  for (const Hold& h : c.holds) {
    device_.press(h.from_ms, h.scan_code);
    device_.release(h.to_ms, h.scan_code);
    end = std::max(end, h.to_ms);
  }
  device_.tap(end + 200, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_EQ(state_.box.x, c.x);
  EXPECT_EQ(state_.box.y, c.y);
}

// 20 s of holding is about 360 ticks, far past either limit.
INSTANTIATE_TEST_SUITE_P(
    Table, BoxLimitTest,
    ::testing::Values(
        LimitCase{"right", {{scan::kRight, 100, 20000}}, 240, 0},
        LimitCase{"down", {{scan::kDown, 100, 20000}}, 0, 152},
        LimitCase{"left_at_0", {{scan::kLeft, 100, 5000}}, 0, 0},
        LimitCase{"up_at_0", {{scan::kUp, 100, 5000}}, 0, 0},
        LimitCase{"right_then_left", {{scan::kRight, 100, 3000}, {scan::kLeft, 4000, 12000}}, 0, 0},
        LimitCase{"down_then_up", {{scan::kDown, 100, 3000}, {scan::kUp, 4000, 12000}}, 0, 0},
        LimitCase{"diagonal_to_corner",
                  {{scan::kRight, 100, 20000}, {scan::kDown, 100, 20000}},
                  240,
                  152},
        // Left is tested before Right, each against its own limit: from x = 0 Left cannot
        // act and Right can; after that they cancel.
        LimitCase{
            "left_and_right_from_0", {{scan::kRight, 100, 3000}, {scan::kLeft, 100, 3000}}, 1, 0}),
    test::CaseName());

TEST_F(CaptureTest, HeldArrowMovesAboutOnePixelPerTick) {
  // 1 s is 18.2 ticks.
  device_.press(100, scan::kRight);
  device_.release(1100, scan::kRight);
  device_.tap(1500, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_GE(state_.box.x, 17);
  EXPECT_LE(state_.box.x, 20);
  EXPECT_EQ(state_.box.y, 0);
}

TEST_F(CaptureTest, TheMouseAndTheArrowsMoveTheSameBox) {
  using Kind = kit::MouseInput::Kind;
  // A click puts the centre at (100, 100); a held arrow moves on from there; a drag to
  // (200, 150) carries it; a wheel step moves it up 8.
  device_.mouse(100, {Kind::kPress, 0, kit::ScreenPixel{100, 100}, 0, 0, false});
  device_.mouse(150, {Kind::kRelease, 0, kit::ScreenPixel{100, 100}, 0, 0, false});
  device_.press(300, scan::kRight);
  device_.release(600, scan::kRight);
  device_.tap(800, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_GE(state_.box.x, 61 + 4);
  EXPECT_LE(state_.box.x, 61 + 7);
  EXPECT_EQ(state_.box.y, 76);

  device_.mouse(1000, {Kind::kPress, 0, kit::ScreenPixel{20, 20}, 0, 0, false});
  device_.mouse(1050, {Kind::kMotion, 0, kit::ScreenPixel{200, 150}, 0, 0, false});
  device_.mouse(1100, {Kind::kRelease, 0, kit::ScreenPixel{200, 150}, 0, 0, false});
  device_.mouse(1200, {Kind::kWheel, 0, std::nullopt, 0, -1, false});
  device_.tap(1400, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_EQ(state_.box.x, 161);
  EXPECT_EQ(state_.box.y, 126 - 8);
}

TEST_F(CaptureTest, TwoArrowsMoveDiagonally) {
  device_.press(100, scan::kDown);
  device_.press(100, scan::kRight);
  device_.release(700, scan::kDown);
  device_.release(700, scan::kRight);
  device_.tap(1000, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_GT(state_.box.x, 5);
  // Both move in the same passes; the keys are read one after the other, so the press or
  // the release may fall between them in one pass.
  EXPECT_NEAR(state_.box.x, state_.box.y, 1);
}

TEST_F(CaptureTest, EveryFrameShowsOneOutlineAtTheBoxAndTheGrabSeesTheBarePicture) {
  std::vector<kit::Outline> seen;
  bool bad_frame = false;
  device_.on_present = [&](const kit::Screen& screen, std::int64_t) {
    if (!screen.graphics()) return;
    if (screen.outlines().size() != 1) {
      bad_frame = true;
      return;
    }
    const kit::Outline o = screen.outlines().front();
    if (o.rect.width != 79 || o.rect.height != 48 || o.color != 255) bad_frame = true;
    if (seen.empty() || !(seen.back() == o)) seen.push_back(o);
  };
  device_.press(100, scan::kRight);
  device_.release(400, scan::kRight);
  device_.tap(600, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);

  EXPECT_FALSE(bad_frame);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), (kit::Outline{{0, 0, 79, 48}, 255}));
  EXPECT_EQ(seen.back().rect.x, state_.box.x);
  // After the grab outcome the outline is gone and the picture is as the file has it.
  EXPECT_TRUE(kit_.screen().outlines().empty());
  const auto pixels = kit_.screen().pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], picture_.indices[i]) << i;
}

TEST_F(CaptureTest, OutlineInvertsThePixelsUnderIt) {
  device_.tap(100, scan::kEnter);
  std::vector<std::uint8_t> first_frame;
  device_.on_present = [&](const kit::Screen& screen, std::int64_t) {
    if (screen.graphics() && first_frame.empty()) {
      first_frame.assign(screen.pixels().begin(), screen.pixels().end());
    }
  };
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  ASSERT_FALSE(first_frame.empty());
  for (const int x : {0, 40, 78}) {
    EXPECT_EQ(first_frame[static_cast<std::size_t>(x)],
              255 - picture_.indices[static_cast<std::size_t>(x)]);
  }
  EXPECT_EQ(first_frame[79], picture_.indices[79]);  // just right of the box
}

TEST_F(CaptureTest, EveryEntryStartsTheBoxAtTheCorner) {
  state_.box = CaptureBox{50, 60, 50, 60};
  device_.tap(100, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_EQ(state_.box.x, 0);
  EXPECT_EQ(state_.box.y, 0);
  EXPECT_EQ(kit_.get_video_mode(), kit::kGraphicsMode);
}

TEST_F(CaptureTest, EnterWinsOverEscAsTheLastKey) {
  device_.press(100, scan::kEnter);
  device_.press(100, scan::kEsc);  // pressed after Enter: the last key is ESC
  EXPECT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
}

TEST_F(CaptureTest, EscNeedOnlyBeTheLastKeyPressed) {
  // ESC then N at once: the last key is N, so nothing happens until ESC is pressed again,
  // this time let go in the same instant so that no pass sees it held.
  device_.tap(100, scan::kEsc, 5);
  device_.tap(100, scan::kN, 5);
  device_.tap(2000, scan::kEsc, 0);
  EXPECT_EQ(capture_mode(state_, kit_), CaptureOutcome::kQuit);
  EXPECT_GE(device_.now_ms(), 2000);
  EXPECT_LT(device_.now_ms(), 2010);
  EXPECT_EQ(kit_.get_video_mode(), kit::kColorTextMode);
}

// q quits as ESC does, let go at once or not; Ctrl-C (C) does not, and the hint then says
// how to quit.
TEST_F(CaptureTest, QQuitsAsEscDoesAndCtrlCTellsHow) {
  std::vector<std::string> hints;
  device_.on_present = [&](const kit::Screen& s, std::int64_t) {
    if (hints.empty() || hints.back() != s.hint()) hints.push_back(s.hint());
  };
  device_.tap(100, scan::kC, 5);
  device_.tap(1000, scan::kQ, 0);
  EXPECT_EQ(capture_mode(state_, kit_), CaptureOutcome::kQuit);
  EXPECT_GE(device_.now_ms(), 1000);
  EXPECT_LT(device_.now_ms(), 1010);
  EXPECT_EQ(kit_.get_video_mode(), kit::kColorTextMode);
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[1], "Ctrl-C does not quit: ESC or q quits  box at 0,0");
}

// Strokes that step the box act once a press or repeat, however long the key stays down,
// and the plain arrow's clock does not move the box while Shift or Ctrl is held.
struct StrokeCase {
  const char* name;
  std::vector<Hold> holds;              // modifiers and keys, each down from..to
  std::vector<double> repeats_of_last;  // typematic repeats of the last key, at these times
  std::int16_t x;
  std::int16_t y;
};
void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }

class StrokeTest : public CaptureTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeTest, StepsTheBoxOnceAStroke) {
  const StrokeCase& c = GetParam();
  double end = 0;
  for (const Hold& h : c.holds) {
    device_.press(h.from_ms, h.scan_code);
    device_.release(h.to_ms, h.scan_code);
    end = std::max(end, h.to_ms);
  }
  for (const double at : c.repeats_of_last) device_.press(at, c.holds.back().scan_code);
  device_.tap(end + 200, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_EQ(state_.box.x, c.x);
  EXPECT_EQ(state_.box.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrokeTest,
    ::testing::Values(
        // Right held a whole second under Shift: one stroke, 8 pixels, nothing by the clock.
        StrokeCase{"shift_right_held",
                   {{scan::kLeftShift, 100, 1400}, {scan::kRight, 200, 1200}},
                   {},
                   8,
                   0},
        StrokeCase{"shift_right_and_repeats",
                   {{scan::kLeftShift, 100, 1400}, {scan::kRight, 200, 1200}},
                   {900, 940, 980},
                   32,
                   0},
        StrokeCase{
            "right_shift_down", {{scan::kRightShift, 100, 600}, {scan::kDown, 200, 300}}, {}, 0, 8},
        StrokeCase{"ctrl_down_twice",
                   {{scan::kCtrl, 100, 1000}, {scan::kDown, 200, 300}, {scan::kDown, 500, 600}},
                   {},
                   0,
                   64},
        StrokeCase{"ctrl_right_to_the_edge",
                   {{scan::kCtrl, 100, 2000}, {scan::kRight, 200, 1500}},
                   {400, 440, 480, 520, 560, 600, 640, 680, 720},
                   240,
                   0},
        StrokeCase{"end_and_page_down",
                   {{scan::kEnd, 100, 150}, {scan::kPageDown, 300, 350}},
                   {},
                   240,
                   152},
        StrokeCase{"home_and_page_up_back",
                   {{scan::kEnd, 100, 150},
                    {scan::kPageDown, 300, 350},
                    {scan::kHome, 500, 550},
                    {scan::kPageUp, 700, 750}},
                   {},
                   0,
                   0},
        StrokeCase{"end_then_shift_left",
                   {{scan::kEnd, 100, 150}, {scan::kLeftShift, 300, 600}, {scan::kLeft, 400, 450}},
                   {},
                   232,
                   0}),
    test::CaseName());

// A Shift or Ctrl stroke with its arrow, both bytes at once as a terminal's Shift+Right
// sequence gives them, that comes while a pass is asking its questions. Each question takes
// in the bytes that came, so a stroke that lands after the modifiers' questions and before
// its arrow's has the arrow seen down without the modifier in that pass; it must still step
// the box once and not move it by the clock as well. Every look at the keys costs the
// simulated machine a microsecond, and a new kit's first pass asks each question without
// sleeping, so a stroke due at k + 0.5 us is taken in at the look after the k-th: the sweep
// lands it between every two questions of capture mode's first pass, and past the pass.
struct StrokeInPassCase {
  const char* name;
  int modifier;
  int arrow;
  std::int16_t x;
  std::int16_t y;
};
void PrintTo(const StrokeInPassCase& c, std::ostream* os) { *os << c.name; }

class StrokeInPassTest : public CaptureTest,
                         public ::testing::WithParamInterface<StrokeInPassCase> {};

TEST_P(StrokeInPassTest, StepsOnceWhereverItLandsInThePass) {
  const StrokeInPassCase& c = GetParam();
  for (int look = 0; look < 24; ++look) {
    SCOPED_TRACE("stroke after look " + std::to_string(look));
    kit::SimDevice device;
    kit::Kit kit{device};
    kit.install_key_handler(true);
    ProgramState state = state_;
    const double at_ms = (look + 0.5) / 1000.0;
    device.press(at_ms, c.modifier);
    device.press(at_ms, c.arrow);
    device.release(300, c.arrow);
    device.release(300, c.modifier);
    device.tap(500, scan::kEnter);
    ASSERT_EQ(capture_mode(state, kit), CaptureOutcome::kGrab);
    EXPECT_EQ(state.box.x, c.x);
    EXPECT_EQ(state.box.y, c.y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrokeInPassTest,
    ::testing::Values(StrokeInPassCase{"shift_right", scan::kLeftShift, scan::kRight, 8, 0},
                      StrokeInPassCase{"right_shift_down", scan::kRightShift, scan::kDown, 0, 8},
                      StrokeInPassCase{"ctrl_down", scan::kCtrl, scan::kDown, 0, 32}),
    test::CaseName());

// Strokes made before capture mode starts (in text mode, say) are no steps of its box.
TEST_F(CaptureTest, StrokesFromBeforeAreNotSteps) {
  kit_.install_key_handler(false);
  kit_.install_key_handler(true);
  device_.tap(0, scan::kEnd, 5);
  device_.tap(10, scan::kPageDown, 5);
  kit_.wait_ticks(2);  // the strokes are taken in before capture mode begins
  device_.tap(500, scan::kEnter);
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_EQ(state_.box.x, 0);
  EXPECT_EQ(state_.box.y, 0);
}

}  // namespace
}  // namespace vorline::converter
