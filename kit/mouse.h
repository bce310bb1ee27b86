#pragma once
// The mouse as the old PC's mouse driver gave it: the pointer's place in the graphics
// screen's pixels, whether the left button is down, and the wheel's steps. The device maps
// what the terminal reports through where it shows the picture; a pointer outside the
// picture has no place.

#include <cstdint>
#include <optional>

namespace vorline::kit {

struct ScreenPixel {
  int x = 0;  // 0..319
  int y = 0;  // 0..199
  friend bool operator==(const ScreenPixel&, const ScreenPixel&) = default;
};

// One thing the mouse did, in the order it came.
struct MouseInput {
  enum class Kind : std::uint8_t { kPress, kRelease, kMotion, kWheel };
  Kind kind = Kind::kPress;
  int button = 0;                 // 0 left, 1 middle, 2 right; 3: a motion, no button held
  std::optional<ScreenPixel> at;  // nothing: outside the picture
  int wheel_x = 0;                // kWheel: -1 left, 1 right
  int wheel_y = 0;                // kWheel: -1 up, 1 down
  bool shift = false;
  friend bool operator==(const MouseInput&, const MouseInput&) = default;
};

// What the driver keeps between calls.
struct MouseState {
  // Where the last report put the pointer; nothing when that was outside the picture.
  std::optional<ScreenPixel> at;
  bool left_down = false;
  friend bool operator==(const MouseState&, const MouseState&) = default;
};

}  // namespace vorline::kit
