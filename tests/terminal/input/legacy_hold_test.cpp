#include "terminal/input/legacy_hold.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/no_deadline.h"

namespace vorline::terminal {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint8_t kRel = 0x80;

// A timeline of key bytes (scan code at a time) and the keyboard bytes the device has given
// out by each checkpoint.
struct Strike {
  double at_ms;
  std::uint8_t code;  // 0: only a check of what has expired by then
};

struct HoldCase {
  const char* name;
  std::vector<Strike> timeline;
  std::vector<std::uint8_t> bytes;  // everything given out, in order, after the last entry
  double end_ms;                    // expire() at this time at the end
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class LegacyHoldTimeline : public testing::TestWithParam<HoldCase> {};

TEST_P(LegacyHoldTimeline, GivesTheseKeyboardBytes) {
  const HoldCase& c = GetParam();
  LegacyHold hold;
  std::vector<std::uint8_t> out;
  for (const Strike& s : c.timeline) {
    const auto t = static_cast<std::int64_t>(s.at_ms * kMs);
    if (s.code == 0) {
      hold.expire(t, out);
    } else {
      hold.strike(s.code, t, out);
    }
  }
  hold.expire(static_cast<std::int64_t>(c.end_ms * kMs), out);
  EXPECT_EQ(testing::PrintToString(out), testing::PrintToString(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LegacyHoldTimeline,
    testing::Values(
        // A tap: pressed for one window.
        HoldCase{"tap_is_a_short_press", {{0, 77}, {119, 0}}, {77}, 119},
        HoldCase{"tap_released_after_window", {{0, 77}}, {77, 77 | kRel}, 120},
        // X autorepeat: 660 ms delay, then every 40 ms. Released after the first window,
        // pressed again when the repeats begin, held through them, released one window after
        // the last.
        HoldCase{"held_key_under_x_autorepeat",
                 {{0, 72}, {660, 72}, {700, 72}, {740, 72}, {780, 72}},
                 {72, 72 | kRel, 72, 72, 72, 72, 72 | kRel},
                 780 + 120},
        HoldCase{"held_key_still_down_before_last_window_ends",
                 {{0, 72}, {660, 72}, {700, 72}, {740, 72}},
                 {72, 72 | kRel, 72, 72, 72},
                 740 + 119},
        // The Linux console repeats about every 90 ms: three intervals, 270 ms, keep the key
        // held between repeats even when one comes late.
        HoldCase{"slow_console_repeat_widens_the_window",
                 {{0, 80}, {250, 80}, {340, 80}, {430, 80}, {650, 80}},
                 {80, 80 | kRel, 80, 80, 80, 80},
                 650 + 269},
        // Another key's byte ends the hold of the first at once: terminals repeat only the
        // last key pressed.
        HoldCase{"other_key_releases_the_first", {{0, 75}, {50, 72}}, {75, 75 | kRel, 72}, 100},
        HoldCase{"no_scan_code_is_ignored", {{0, 0}}, {}, 500}),
    [](const testing::TestParamInfo<HoldCase>& p) { return std::string(p.param.name); });

TEST(LegacyHold, DeadlineIsTheEndOfTheWindow) {
  LegacyHold hold;
  std::vector<std::uint8_t> out;
  EXPECT_EQ(hold.deadline(), kit::kNoDeadline);
  hold.strike(28, 5 * kMs, out);
  EXPECT_EQ(hold.deadline(), 5 * kMs + LegacyHold::kWindowNs);
  EXPECT_EQ(hold.held(), 28);
  hold.release_all(out);
  EXPECT_EQ(hold.held(), 0);
  EXPECT_EQ(hold.deadline(), kit::kNoDeadline);
  EXPECT_EQ(testing::PrintToString(out),
            testing::PrintToString(std::vector<std::uint8_t>{28, 28 | kRel}));
}

}  // namespace
}  // namespace vorline::terminal
