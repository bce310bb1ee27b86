#pragma once
// Colour registers of the 256-colour graphics mode.

#include <array>
#include <cstdint>

namespace vorline::kit {

// One colour register as the display adapter holds it: 6 bits a channel, 0 ... 63.
struct Rgb6 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

using Palette = std::array<Rgb6, 256>;

// The palette that setting the graphics mode loads: the adapter's default 256 colours,
// except that 248 ... 255 alternate black (even) and white (odd), so 255 is white.
const Palette& default_palette();

// A 6-bit channel widened to 8 bits (0 -> 0, 63 -> 255) for showing on a modern display.
constexpr std::uint8_t widen6(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

}  // namespace vorline::kit
