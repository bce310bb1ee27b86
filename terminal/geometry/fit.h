#pragma once
// Where the picture goes in the terminal window. The old screen showed 320 x 200 pixels on a
// 4:3 monitor, so a pixel was 1.2 times as tall as wide: the picture is 320 x 240 square
// units. Here it is fitted, as large as it goes and centred, onto a grid of units that need
// not be square (terminal cells, or half cells for block graphics).

#include "kit/rect.h"
#include "kit/screen.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

// The largest rectangle of at most grid_w x grid_h units whose physical shape, with each unit
// unit_w wide and unit_h tall (any positive measure), is `aspect` (width / height) within
// rounding, centred in the grid. At least 1 x 1 when the grid has room at all; empty
// (0 x 0) for an empty grid or a unit size that is not positive.
kit::Rect fit_centred(int grid_w, int grid_h, double unit_w, double unit_h, double aspect);

// The pixels of a cell as far as the shape matters: the measured size, or a cell twice as
// tall as wide when the terminal did not say.
struct CellShape {
  double w = 1.0;
  double h = 2.0;
};
CellShape cell_shape(const CellGeometry& geometry);

// The picture in half-block sub-pixels: a sub-pixel is one cell column wide and half a cell
// row tall, so the grid is cols x (2 * rows). Sub-pixel row y lies in cell row y / 2, in its
// top half when y is even.
kit::Rect fit_half_blocks(const CellGeometry& geometry);

// The cells the half-block picture touches (a cell counts when either half is picture).
kit::Rect cells_of_half_blocks(const kit::Rect& sub_pixels);

}  // namespace vorline::terminal
