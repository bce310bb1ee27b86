#pragma once
// The text blocks in a terminal that shows 256 or 16 colours: which palette index shows a
// 24-bit colour best, and what each index looks like.
//
// - 256 colours: indices 16..231 are the 6 x 6 x 6 cube (levels 0, 95, 135, 175, 215, 255)
//   and 232..255 the grey ramp (8, 18, .., 238), the same in every terminal that has them.
//   A colour gets the nearest of those in linear light. Indices 0..15 are left out: each
//   terminal and theme shows them differently.
// - 16 colours: the standard colours as the PC's VGA and the Linux console show them (black,
//   dark grey 0x55, light grey 0xAA, white, and the colours at 0xAA and 0x55/0xFF). Four
//   greys alone would turn a gradient into four bands, so a colour is shown as a mix of two
//   of them in an ordered (Bayer 4 x 4) pattern across the half cells, mixed in linear
//   light so that the pattern seen from afar has the colour's brightness.

#include <cstdint>
#include <vector>

namespace vorline::terminal {

// 0xRRGGBB.
using Rgb = std::uint32_t;

// What palette index `index` (0..255) shows: 0..15 the VGA colours, 16..255 the cube and
// the grey ramp.
Rgb indexed_rgb(int index);

// Perceived lightness, CIE L*: 0 black .. 100 white.
double lightness(Rgb colour);

// The cube or grey-ramp index (16..255) nearest to `colour` in linear light.
int nearest_256(Rgb colour);

// Maps colours to the 16 colours with ordered dithering. Which two colours mix is worked
// out once for each colour at 5 bits a channel and kept; how much of each comes from the
// colour itself.
class Dither16 {
 public:
  // The index (0..15) shown at sub-pixel (x, y) for `colour`.
  int index_at(Rgb colour, int x, int y);

 private:
  std::vector<std::uint16_t> pairs_;  // 32768 entries, 0xFFFF until worked out
};

}  // namespace vorline::terminal
