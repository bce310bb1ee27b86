#pragma once
// Contrast equalised on tiles the size of vorline's box, with the histogram clipped as CLAHE
// does, so that no tile's few common levels are spread over the whole range.

#include <span>

#include "fit.h"

namespace vorline::prep {

// A tile's bin holds at most this many times the tile's mean count; the rest is shared out.
inline constexpr double kEqualiseClip = 2.0;

// The levels of a picture of `size` become their rank in the clipped histograms of the
// nearest tiles (about 79 x 48 each), interpolated between the tiles' centres, as levels in
// tone order: each tone is a quarter of the tiles' pixels, as far as the clip allows.
void equalise_tiles(std::span<float> levels, Size size);

}  // namespace vorline::prep
