#pragma once
// Dithering of the darkest two tones only: dim parts of a picture as a scatter of the
// faintest character on blank.
//
// Light on a dark terminal, the first character above the space already looks most of the
// way to the brightest: at the starting detail 'i' inks 60 % as much as 'g' and, blurred by
// the eye, looks 77 % as bright. Undithered, a dim area is either blank or nearly as bright
// as a lit one, and a dark picture with a few lit things (a night scene, a visor, the folds
// of a dark coat) reads as blank patches and bright blobs. Mixing blank and 'i' in the
// proportion of the light gives the dim levels between. The brighter tones are left as they
// are: their characters are close in brightness, and mixing them only adds noise and takes
// sharpness from edges.
//
// Where a pixel lies between the two tones is measured in its neighbourhood (the box vorline
// grabs, centred on it): 0 at a little above the mean light of the darkest tone's pixels
// there, 1 a little below the mean of the next tone's. Each parity's rows are dithered on
// their own, as vorline reads every other row.

#include <cstdint>
#include <span>
#include <vector>

#include "fit.h"

namespace vorline::prep {

// Share of the gap between the two tones' mean light left undithered at each end, so that
// the typical pixel of either tone keeps its own tone and only those between are mixed.
inline constexpr float kDarkDitherMargin = 0.1f;

// Colour indices in tone order (tone = index / 64) of a picture of `size`, whose pixels have
// the linear light `light` (0 ... 1, as the picture is shown): pixels of the two darkest
// tones re-decided by error diffusion between them. A pixel moved into the next tone gets
// that tone's lowest index, one moved down the darkest tone's highest; the others keep
// theirs. Where the neighbourhood holds no pixel of one of the two tones, nothing changes.
void dither_dark_tones(std::vector<float> light, std::span<std::uint8_t> tone_indices, Size size);

}  // namespace vorline::prep
