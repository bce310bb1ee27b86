#pragma once
// How large the 320 x 200 graphics screen is drawn by a presenter that sends real pixels.
//
// The old monitor showed the screen at 4:3, a pixel 1.2 times as tall as wide. Each picture
// pixel becomes a whole number of terminal pixels: sx across, and down the rows of a
// repeating pattern of whole heights whose mean is down / per. Row y covers terminal rows
// top(y) ... top(y + 1) - 1, with top(y) = y * down / per rounded down, so the heights are
// the two whole numbers on either side of the mean, spread evenly: 3 across and 18 down per
// 5 rows gives the heights 3, 4, 3, 4, 4, a mean of 3.6 = 1.2 x 3. Every picture pixel is a
// rectangle of terminal pixels, and so is every rectangle of picture pixels (the box
// outline): its terminal pixels are the ones between left() and top() of its corners.

#include "kit/screen.h"

namespace vorline::terminal {

// At most this many terminal pixels of the picture each way, whatever room the window has:
// a redraw of a very large window then costs what a 4K screen's does (some 25 ms), and the
// picture is drawn at the largest scale within it, centred.
inline constexpr int kMaxDrawnPx = 4096;

// The scale is taken when its shape is within this share of 1.2 (in hundredths of a
// percent): 3 %.
inline constexpr int kMaxShapeErrorBasisPoints = 300;

struct PixelScale {
  int sx = 0;    // terminal pixels across a picture pixel; 0: the screen does not fit at all
  int down = 0;  // terminal pixels down every `per` picture rows
  int per = 1;
  bool fits() const { return sx > 0 && per > 0 && down >= per; }
  // The first terminal pixel of picture column x, and of picture row y (x 320, y 200: the
  // width and height drawn).
  int left(int x) const { return x * sx; }
  int top(int y) const { return y * down / per; }
  int width_px() const { return left(kit::kScreenWidth); }
  int height_px() const { return top(kit::kScreenHeight); }
  int row_height(int y) const { return top(y + 1) - top(y); }
  // The picture column and row a terminal pixel (from the picture's corner) shows.
  int column_at(int px) const { return px / sx; }
  int row_at(int py) const { return ((py + 1) * per - 1) / down; }
  // How far the shape of a picture pixel is from 1.2 tall to 1 wide, in hundredths of a
  // percent: 0 when the mean height is exactly 1.2 sx.
  int shape_error_basis_points() const;
  friend bool operator==(const PixelScale&, const PixelScale&) = default;
};

// The scale for a space of avail_w x avail_h terminal pixels (each at most kMaxDrawnPx): the
// largest sx for which a pattern within kMaxShapeErrorBasisPoints of 1.2 fits, with the
// pattern nearest 1.2 that fits (exactly 1.2 sx where the height allows, else as tall as the
// space). Where none is that close (a space under 233 pixels high), sx 1 and the tallest
// pattern that fits.
PixelScale choose_pixel_scale(int avail_w, int avail_h);

}  // namespace vorline::terminal
