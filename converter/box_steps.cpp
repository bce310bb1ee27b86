/*
 * Works out a box place from the given place and one stroke alone, keeping no state: edge jumps
 * first, then arrow steps.
 */
#include "converter/box_steps.h"

#include <algorithm>

#include "converter/program_state.h"

namespace vorline::converter {

namespace {

// Clamps while the value is still an int, since a step can pass zero: from x = 5, Shift with Left
// gives -3, which becomes 0.
std::int16_t clamped(int v, std::int16_t max) {
  return static_cast<std::int16_t>(std::clamp(v, 0, static_cast<int>(max)));
}

}  // namespace

std::optional<BoxPlace> stroke_step(BoxPlace from, const kit::Strike& strike) {
  namespace scan = kit::scan;
  // These four act with or without a modifier, so they come before the check that turns away
  // unmodified strokes.
  switch (strike.code) {
    case scan::kHome:
      return BoxPlace{0, from.y};
    case scan::kEnd:
      return BoxPlace{kBoxMaxX, from.y};
    case scan::kPageUp:
      return BoxPlace{from.x, 0};
    case scan::kPageDown:
      return BoxPlace{from.x, kBoxMaxY};
    default:
      break;
  }
  if (!strike.shift && !strike.ctrl) {
    return std::nullopt;
  }
  // Ctrl is the bigger step, and wins when both are held.
  const int step = strike.ctrl ? kCtrlStep : kShiftStep;
  switch (strike.code) {
    case scan::kLeft:
      return BoxPlace{clamped(from.x - step, kBoxMaxX), from.y};
    case scan::kRight:
      return BoxPlace{clamped(from.x + step, kBoxMaxX), from.y};
    case scan::kUp:
      return BoxPlace{from.x, clamped(from.y - step, kBoxMaxY)};
    case scan::kDown:
      return BoxPlace{from.x, clamped(from.y + step, kBoxMaxY)};
    default:
      return std::nullopt;
  }
}

}  // namespace vorline::converter
