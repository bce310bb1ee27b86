#pragma once
// A picture stored on its side or mirrored (EXIF orientation 2 to 8) turned right side up.
// The turn is made on the small grey picture after the shrink (on the whole picture when it
// is read whole), which is the same as turning first: an area average does not care which
// way round its pixels lie.

#include "image.h"

namespace vorline::prep {

// Whether a picture with EXIF orientation `orientation` is stored with its width and height
// swapped (5 to 8: a quarter turn, with or without a mirror).
bool orientation_swaps_sides(int orientation);

// The picture as it is to be shown, from the picture as stored with EXIF orientation
// `orientation` (1 ... 8; any other value counts as 1, the picture as stored).
GreyPicture shown_upright(GreyPicture stored, int orientation);
RgbaImage shown_upright(RgbaImage stored, int orientation);

}  // namespace vorline::prep
