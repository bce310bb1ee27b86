#pragma once
// Where a presenter that sends real pixels (sixel, kitty graphics) puts the 320 x 200 screen
// in the window: at the largest scale of whole terminal pixels that fits at the old screen's
// shape (pixel_scale.h), centred. The presenters differ only in the room they give it and
// where its corner may fall, which PixelRoom says.

#include "terminal/geometry/pixel_scale.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

struct PixelRoom {
  // The last text row stays free: a sixel image that ends on it can move the cursor below
  // the screen and scroll it.
  bool keep_last_row = false;
  // The top-left corner on a cell corner: a sixel image starts at the cursor's cell.
  bool corner_on_cell = false;
  // The height drawn is a whole number of these (six-row sixel bands, so that the last band
  // does not reach below the room either).
  int band = 1;
  // The largest image the terminal takes, in pixels; 0 where it did not say.
  int max_width = 0;
  int max_height = 0;
};

struct PixelLayout {
  PixelScale scale;  // does not fit: nothing is drawn
  int left = 0;      // window pixel of the picture's top-left corner
  int top = 0;
  int width = 0;  // terminal pixels
  int height = 0;
  bool fits() const { return scale.fits(); }
  // How many window rows, from the top, the picture reaches into; 0 when it does not fit.
  int rows_reached(const CellGeometry& geometry) const;
  friend bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

// The layout in a window of `geometry`; one that does not fit when the cell size is unknown
// or the room is too small for the screen at one pixel a pixel.
PixelLayout pixel_layout(const CellGeometry& geometry, const PixelRoom& room);

}  // namespace vorline::terminal
