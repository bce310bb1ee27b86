#pragma once
// Which pixel of the 320 x 200 graphics screen a terminal cell shows, for the mouse: the
// terminal reports the cell under the pointer, and the picture lies in the window as the
// presenter placed it. The pixel under the cell's centre is taken.

#include <optional>

#include "kit/mouse.h"
#include "kit/rect.h"
#include "terminal/geometry/pixel_layout.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

// Block graphics: `picture` is where the screen lies in sub-pixels, `sub_rows` sub-pixels
// down a cell (2 with half blocks, else 1). `col` and `row` count from 0. Nothing when the
// cell's centre is outside the picture.
std::optional<kit::ScreenPixel> block_cell_pixel(const kit::Rect& picture, int sub_rows, int col,
                                                 int row);

// A presenter that sends real pixels: `layout` in a window of `geometry`. Nothing when the
// layout does not fit, the cell size is unknown or the cell's centre is outside the picture.
std::optional<kit::ScreenPixel> layout_cell_pixel(const PixelLayout& layout,
                                                  const CellGeometry& geometry, int col, int row);

}  // namespace vorline::terminal
