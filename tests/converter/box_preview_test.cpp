// The preview capture mode gives the device: at every frame the text of the box where the
// outline stands, read from the bare picture at the current detail and ramp; the last one
// before Enter is the text the grab then prints; Tab turns it round, and it goes with the
// capture screen.

#include "converter/box_preview.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "converter/capture_mode.h"
#include "converter/character_fit.h"
#include "converter/text_picture.h"
#include "kit/keyboard.h"
#include "kit/kit.h"
#include "kit/sim_device.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;
using Kind = kit::MouseInput::Kind;

// Bands of 20 columns and 16 rows in every index of each band, so that a box one pixel
// further any way reads other text, and the outline (255 - p) another band than the picture.
std::uint8_t index_at(int x, int y) {
  return static_cast<std::uint8_t>(((x / 20 + y / 16) % 4) * 64 + (x * 3 + y) % 64);
}

// The text of the box with its corner at (x, y), worked out from the picture alone.
std::string text_at(int x, int y, std::int16_t detail, const CharRamp& ramp) {
  std::string text;
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      text.push_back(ramp[static_cast<std::size_t>(index_at(x + c, y + 2 * r) / 64 * detail)]);
    }
    text += '\n';
  }
  return text;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct Event {
  enum class What { kHold, kTap, kShiftTap, kClick } what;
  double at_ms;
  int scan_code = 0;  // kHold, kTap, kShiftTap
  double hold_ms = 0;
  kit::ScreenPixel pixel{};  // kClick
};

struct PreviewCase {
  const char* name;
  std::int16_t detail;
  int rotation;  // presses of Right from the starting ramp
  std::vector<Event> events;
};
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class BoxPreviews : public ::testing::TestWithParam<PreviewCase> {
 protected:
  void SetUp() override {
    test::write_pcx(dir_.file("p.pcx"), test::make_picture(320, 200, index_at));
    state_.image_path = dir_.file("p.pcx");
    state_.saved_mode = kit::kColorTextMode;
    kit_.install_key_handler(true);
  }
  test::TempDir dir_;
  ProgramState state_;
  kit::SimDevice device_;
  kit::Kit kit_{device_};
};

TEST_P(BoxPreviews, EveryFrameShowsTheTextOfTheBoxAndEnterGivesTheLast) {
  const PreviewCase& c = GetParam();
  state_.detail = c.detail;
  state_.ramp = rotated_ramp(c.rotation);
  // Text mode's reversal is of one grab: the next grab, and so the preview, is unreversed.
  reverse_levels(state_);
  double end = 0;
  for (const Event& e : c.events) {
    switch (e.what) {
      case Event::What::kHold:
        device_.press(e.at_ms, e.scan_code);
        device_.release(e.at_ms + e.hold_ms, e.scan_code);
        break;
      case Event::What::kTap:
        device_.tap(e.at_ms, e.scan_code);
        break;
      case Event::What::kShiftTap:
        device_.press(e.at_ms, scan::kLeftShift);
        device_.tap(e.at_ms + 10, e.scan_code);
        device_.release(e.at_ms + 150, scan::kLeftShift);
        break;
      case Event::What::kClick:
        device_.mouse(e.at_ms, {Kind::kPress, 0, e.pixel, 0, 0, false});
        device_.mouse(e.at_ms + 30, {Kind::kRelease, 0, e.pixel, 0, 0, false});
        break;
    }
    end = std::max(end, e.at_ms + e.hold_ms + 150);
  }
  device_.tap(end + 200, scan::kEnter);

  int frames = 0;
  std::string last;
  device_.on_present = [&](const kit::Screen& screen, std::int64_t) {
    if (!screen.graphics()) {
      EXPECT_EQ(screen.preview(), "") << "a preview on the text screen";
      return;
    }
    ASSERT_EQ(screen.outlines().size(), 1u);
    const kit::Rect at = screen.outlines()[0].rect;
    EXPECT_EQ(screen.preview(), text_at(at.x, at.y, c.detail, state_.ramp))
        << "frame " << frames << ", box at " << at.x << "," << at.y;
    last = screen.preview();
    ++frames;
  };
  ASSERT_EQ(capture_mode(state_, kit_), CaptureOutcome::kGrab);
  EXPECT_EQ(kit_.screen().preview(), "") << "left with the capture screen";
  ASSERT_GT(frames, 0);
  const std::size_t before = device_.console().size();
  ASSERT_TRUE(grab_levels(state_, kit_));
  EXPECT_EQ(device_.console().substr(before), crlf(last));
}

const PreviewCase kPreviewCases[] = {
    {"where_it_starts", kMaxDetail, 0, {}},
    {"held_arrows",
     kMaxDetail,
     0,
     {{Event::What::kHold, 100, scan::kRight, 500}, {Event::What::kHold, 700, scan::kDown, 400}}},
    {"big_steps_at_detail_3",
     3,
     0,
     {{Event::What::kShiftTap, 100, scan::kRight},
      {Event::What::kShiftTap, 400, scan::kDown},
      {Event::What::kTap, 700, scan::kEnd}}},
    {"a_click_with_the_ramp_turned", kMaxDetail, 7, {{Event::What::kClick, 100, 0, 0, {200, 120}}}},
    {"to_the_far_corner_at_detail_1",
     1,
     30,
     {{Event::What::kTap, 100, scan::kEnd}, {Event::What::kTap, 300, scan::kPageDown}}},
};
INSTANTIATE_TEST_SUITE_P(Moves, BoxPreviews, ::testing::ValuesIn(kPreviewCases), test::CaseName());

TEST(BoxPreviewTab, TabTurnsThePreviewRoundAndItStaysSoForTheRun) {
  test::TempDir dir;
  test::write_pcx(dir.file("p.pcx"), test::make_picture(320, 200, index_at));
  ProgramState state;
  state.image_path = dir.file("p.pcx");
  state.saved_mode = kit::kColorTextMode;
  state.ramp = initial_ramp();
  kit::SimDevice device;
  kit::Kit kit(device);
  kit.install_key_handler(true);
  std::vector<bool> toggled;
  device.on_present = [&](const kit::Screen& screen, std::int64_t) {
    if (screen.graphics() && (toggled.empty() || toggled.back() != screen.preview_toggled())) {
      toggled.push_back(screen.preview_toggled());
    }
  };
  device.tap(100, scan::kTab);
  device.tap(400, scan::kTab);
  device.tap(700, scan::kTab);
  device.tap(1000, scan::kEsc);
  ASSERT_EQ(capture_mode(state, kit), CaptureOutcome::kQuit);
  EXPECT_EQ(toggled, (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(state.preview_toggled);
  // Back in capture mode (Space in text mode) it is as the user left it.
  device.tap(1300, scan::kEsc);
  toggled.clear();
  ASSERT_EQ(capture_mode(state, kit), CaptureOutcome::kQuit);
  EXPECT_EQ(toggled, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace vorline::converter
