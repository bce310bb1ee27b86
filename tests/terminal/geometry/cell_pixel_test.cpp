// The screen pixel under a cell, as the mouse finds it: each presenter's placement, the
// picture's edges on either side, and the cells that are no pixel at all.

#include "terminal/geometry/cell_pixel.h"

#include <gtest/gtest.h>

#include <optional>

namespace vorline::terminal {
namespace {

using Pixel = std::optional<kit::ScreenPixel>;

TEST(CellPixel, BlocksMapTheCellsCentreThroughTheFittedPicture) {
  struct Case {
    const char* what;
    kit::Rect picture;  // sub-pixels
    int sub_rows;
    int col;
    int row;
    Pixel want;
  };
  // 80 x 60 sub-pixels from column 10: two columns of the screen a sub-pixel across, and
  // 3 1/3 rows of it a sub-pixel down.
  const kit::Rect half_blocks{10, 0, 80, 60};
  const Case cases[] = {
      {"first cell", half_blocks, 2, 10, 0, kit::ScreenPixel{2, 3}},
      {"last cell", half_blocks, 2, 89, 29, kit::ScreenPixel{318, 196}},
      {"left of the picture", half_blocks, 2, 9, 0, std::nullopt},
      {"right of it", half_blocks, 2, 90, 0, std::nullopt},
      {"below it", half_blocks, 2, 10, 30, std::nullopt},
      {"a cell a sub-pixel", {0, 0, 80, 30}, 1, 40, 15, kit::ScreenPixel{162, 103}},
      {"no picture", {}, 2, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(block_cell_pixel(c.picture, c.sub_rows, c.col, c.row), c.want);
  }
}

TEST(CellPixel, PixelPresentersMapTheCellsCentreThroughTheScale) {
  struct Case {
    const char* what;
    CellGeometry geometry;
    int col;
    int row;
    Pixel want;
  };
  // The screen at 3 x 3.6 from window pixel (120, 140) in 10 x 20 cells.
  const PixelLayout layout{{3, 18, 5}, 120, 140, 960, 720};
  const CellGeometry cells{120, 50, 10, 20};
  const Case cases[] = {
      // Cell (12, 7)'s centre is window pixel (125, 150): the screen's (5, 10) in the
      // picture's terminal pixels, row 3 of the 3, 4, 3, 4, 4 pattern.
      {"near the corner", cells, 12, 7, kit::ScreenPixel{1, 3}},
      {"near the far corner", cells, 107, 42, kit::ScreenPixel{318, 197}},
      {"left of the picture", cells, 11, 7, std::nullopt},
      {"right of it", cells, 108, 7, std::nullopt},
      {"above it", cells, 12, 6, std::nullopt},
      {"cell size unknown", {120, 50, 0, 0}, 12, 7, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(layout_cell_pixel(layout, c.geometry, c.col, c.row), c.want);
  }
  EXPECT_EQ(layout_cell_pixel(PixelLayout{}, cells, 12, 7), std::nullopt) << "does not fit";
}

}  // namespace
}  // namespace vorline::terminal
