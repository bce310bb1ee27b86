#pragma once
// Where one key stroke puts the capture box, for the keys that act once per press or
// repeat: an arrow with Shift (8 pixels) or Ctrl (32), Home and End (the left and right
// edge), Page Up and Page Down (the top and bottom). A plain arrow moves the box by the
// clock instead (capture_mode.cpp) and is no stroke step.

#include <cstdint>
#include <optional>

#include "kit/keyboard.h"

namespace vorline::converter {

inline constexpr std::int16_t kShiftStep = 8;
inline constexpr std::int16_t kCtrlStep = 32;

struct BoxPlace {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const BoxPlace&, const BoxPlace&) = default;
};

// The place after `strike` from `from`, clamped to the screen; empty when the stroke is
// no step (a plain arrow, any other key).
std::optional<BoxPlace> stroke_step(BoxPlace from, const kit::Strike& strike);

}  // namespace vorline::converter
