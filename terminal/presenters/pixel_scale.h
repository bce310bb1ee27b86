#pragma once
// How large the 320 x 200 graphics screen is drawn by a presenter that sends real pixels.
// Each picture pixel becomes a block of sx x sy terminal pixels, both whole numbers, so that
// every picture pixel has the same size and a one-pixel box move is exactly sx or sy pixels.
// The old monitor showed the screen at 4:3, a pixel 1.2 times as tall as wide; the nearest
// whole-number blocks are sy = round(1.2 * sx): (1,1), (2,2), (3,4), (4,5), (5,6), (6,7), ...

namespace vorline::terminal {

// At most this many terminal pixels of the picture each way, whatever room the window has:
// a redraw of a very large window then costs what a 4K screen's does (some 25 ms), and the
// picture is drawn at the largest scale within it, centred.
inline constexpr int kMaxDrawnPx = 4096;

struct PixelScale {
  int sx = 0;  // 0: the screen does not fit at all
  int sy = 0;
  bool fits() const { return sx > 0 && sy > 0; }
  friend bool operator==(const PixelScale&, const PixelScale&) = default;
};

// The scale for a space of avail_w x avail_h terminal pixels (each at most kMaxDrawnPx): first the
// largest sx whose ideal sy = round(1.2 * sx) fits; then, if one fits, a larger block (sy between
// sx and round(1.2 * sx)) whose shape is no further from 1.2 than that one's. So a 960 x 600 space
// gets (3,3), not (2,2), and 1920 x 1080 gets (4,5), not the flatter (5,5).
PixelScale choose_pixel_scale(int avail_w, int avail_h);

}  // namespace vorline::terminal
