// The box's place after one stroke of a key that steps it: sizes, clamping, and which
// strokes are no step at all.

#include "converter/box_steps.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "kit/keyboard.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;

struct StepCase {
  const char* name;
  BoxPlace from;
  kit::Strike strike;
  std::optional<BoxPlace> to;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

kit::Strike shifted(int code) { return {static_cast<std::uint8_t>(code), true, false}; }
kit::Strike ctrl(int code) { return {static_cast<std::uint8_t>(code), false, true}; }
kit::Strike plain(int code) { return {static_cast<std::uint8_t>(code), false, false}; }

class StrokeStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(StrokeStep, PutsTheBoxHere) {
  const StepCase& c = GetParam();
  EXPECT_EQ(stroke_step(c.from, c.strike), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrokeStep,
    ::testing::Values(
        // Shift: 8 pixels; Ctrl: 32; both: Ctrl's.
        StepCase{"shift_right", {100, 50}, shifted(scan::kRight), BoxPlace{108, 50}},
        StepCase{"shift_left", {100, 50}, shifted(scan::kLeft), BoxPlace{92, 50}},
        StepCase{"shift_up", {100, 50}, shifted(scan::kUp), BoxPlace{100, 42}},
        StepCase{"shift_down", {100, 50}, shifted(scan::kDown), BoxPlace{100, 58}},
        StepCase{"ctrl_right", {100, 50}, ctrl(scan::kRight), BoxPlace{132, 50}},
        StepCase{"ctrl_down", {100, 50}, ctrl(scan::kDown), BoxPlace{100, 82}},
        StepCase{"shift_and_ctrl_is_ctrl",
                 {100, 50},
                 kit::Strike{scan::kLeft, true, true},
                 BoxPlace{68, 50}},
        // Clamped at each edge, from inside and from the edge itself.
        StepCase{"shift_left_near_0", {5, 50}, shifted(scan::kLeft), BoxPlace{0, 50}},
        StepCase{"ctrl_up_near_0", {100, 20}, ctrl(scan::kUp), BoxPlace{100, 0}},
        StepCase{"ctrl_right_near_max", {230, 50}, ctrl(scan::kRight), BoxPlace{240, 50}},
        StepCase{"shift_down_at_max", {100, 152}, shifted(scan::kDown), BoxPlace{100, 152}},
        StepCase{"ctrl_down_near_max", {100, 140}, ctrl(scan::kDown), BoxPlace{100, 152}},
        // The edges, with or without modifiers.
        StepCase{"home", {100, 50}, plain(scan::kHome), BoxPlace{0, 50}},
        StepCase{"end", {100, 50}, plain(scan::kEnd), BoxPlace{240, 50}},
        StepCase{"page_up", {100, 50}, plain(scan::kPageUp), BoxPlace{100, 0}},
        StepCase{"page_down", {100, 50}, plain(scan::kPageDown), BoxPlace{100, 152}},
        StepCase{"shift_end", {100, 50}, shifted(scan::kEnd), BoxPlace{240, 50}},
        // No step: a plain arrow (the clock moves it), other keys with or without Shift.
        StepCase{"plain_right", {100, 50}, plain(scan::kRight), std::nullopt},
        StepCase{"plain_up", {100, 50}, plain(scan::kUp), std::nullopt},
        StepCase{"shift_a", {100, 50}, shifted(scan::kA), std::nullopt},
        StepCase{"ctrl_c", {100, 50}, ctrl(scan::kC), std::nullopt},
        StepCase{"shift_itself", {100, 50}, shifted(scan::kLeftShift), std::nullopt}),
    test::CaseName());

}  // namespace
}  // namespace vorline::converter
