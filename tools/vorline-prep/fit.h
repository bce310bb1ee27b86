#pragma once
// Size and resampling: where a picture goes on the 320 x 200 screen of a 4:3 display.

#include <span>
#include <vector>

#include "kit/screen.h"

namespace vorline::prep {

// 320 x 200 filled a 4:3 display, so a screen pixel is kit::kPixelAspect = 1.2 times as
// tall as it is wide.
using kit::kPixelAspect;

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The size on the screen for a picture of width x height square pixels: the largest that
// fits into 320 x 200 and shows in the picture's own proportions, width / (height * 1.2)
// on the screen equal to width / height of the source. Unless `enlarge`, no side grows: a
// small picture keeps its width and loses rows to make up for the taller pixels. At least
// 1 x 1. Inputs must be positive.
Size fit_to_screen(int width, int height, bool enlarge);

// Top-left corner that centres a picture of `size` on the screen.
Point centred_origin(Size size);

// Area-averaging (box filter) resampling of one channel: each target pixel is the mean of
// the source area it covers, partly covered source pixels counting by the part covered.
// Works for shrinking and enlarging alike. `source` holds width * height values.
std::vector<float> resample_area(std::span<const float> source, Size from, Size to);

}  // namespace vorline::prep

namespace vorline::prep {

// Each row becomes the mean of itself and the row below it (the last row is kept). vorline
// makes a line of text from one row of every two under its box, starting on the box's top
// row; after this the row it reads stands for both rows of the line, whichever row the box
// starts on. `values` holds size.width * size.height values, row by row.
void average_row_pairs(std::span<float> values, Size size);

}  // namespace vorline::prep
