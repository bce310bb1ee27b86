#pragma once
// Dithering into the four tones: each pixel becomes the middle of one tone, the tones mixed
// so that an area's average follows the picture.
//
// vorline reads every other row for its lines of text, starting on the box's top row, even
// or odd. The rows of each parity are therefore dithered on their own, as two pictures
// woven together: whichever rows the box starts on, they carry a whole dithered picture and
// not the half of one whose errors went to the rows that are not read.

#include <cstdint>
#include <span>
#include <vector>

#include "fit.h"

namespace vorline::prep {

enum class Dither {
  kNone,
  kDiffuse,  // Floyd and Steinberg's error diffusion
  kOrdered,  // a 4 x 4 Bayer threshold pattern
  kSmooth,   // the Bayer pattern where the picture is smooth, faded out towards its edges
  kDark,     // only the two darkest tones, by the picture's light (dark_dither.h)
};

// Levels in tone order (0 ... 1) of a picture of `size` as colour indices in tone order:
// 64 * tone + 32. For kNone, each level's own tone; kDark needs the picture's light, which
// the levels no longer hold, and is done by prepare_picture: here it is kNone.
std::vector<std::uint8_t> dither_to_tones(std::span<const float> levels, Size size, Dither dither);

}  // namespace vorline::prep
