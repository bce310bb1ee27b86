/*
 * Turns one mouse event into the box's new top-left corner, or nothing when the event names no
 * place. The wheel steps from the current corner, while a press or drag ignores it and works from
 * the pointer alone.
 */
#include "converter/mouse_place.h"

#include <algorithm>

#include "converter/program_state.h"

namespace vorline::converter {

namespace {

// Clamping in int before the narrowing keeps a sum beyond 16 bits from wrapping.
std::int16_t clamped(int v, std::int16_t max) {
  return static_cast<std::int16_t>(std::clamp(v, 0, static_cast<int>(max)));
}

}  // namespace

std::optional<BoxPlace> mouse_place(BoxPlace from, const kit::MouseInput& input) {
  using Kind = kit::MouseInput::Kind;
  switch (input.kind) {
    case Kind::kWheel: {
      // Shift turns the up/down wheel sideways, as it scrolls sideways in other programs.
      const int across = input.shift ? input.wheel_y : input.wheel_x;
      const int down = input.shift ? 0 : input.wheel_y;
      if (across == 0 && down == 0) {
        return std::nullopt;
      }
      return BoxPlace{clamped(from.x + across * kWheelStep, kBoxMaxX),
                      clamped(from.y + down * kWheelStep, kBoxMaxY)};
    }
    case Kind::kPress:
    case Kind::kMotion:
      if (input.button != 0 || !input.at) {
        return std::nullopt;
      }
      // Half of 79 is 39 in whole numbers: a pointer at x 160 gives 121, and one at x 20 gives
      // -19, clamped to 0.
      return BoxPlace{clamped(input.at->x - kBoxWidth / 2, kBoxMaxX),
                      clamped(input.at->y - kBoxHeight / 2, kBoxMaxY)};
    case Kind::kRelease:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vorline::converter
