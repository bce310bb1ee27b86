#include "terminal/geometry/fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorline::terminal {
namespace {

struct FitCase {
  CellGeometry window;
  kit::Rect sub_pixels;  // expected picture in half-block sub-pixels
  kit::Rect cells;       // the cells it touches
};

// Unknown cell sizes count as 1 x 2 pixels, so a sub-pixel is square and the picture is
// 4:3 in sub-pixels. Measured cell sizes (kitty 8 x 19, xterm 6 x 13) change the shape.
const FitCase kFitCases[] = {
    {{80, 24, 0, 0}, {8, 0, 64, 48}, {8, 0, 64, 24}},
    {{200, 60, 0, 0}, {20, 0, 160, 120}, {20, 0, 160, 60}},
    {{80, 24, 8, 19}, {2, 0, 76, 48}, {2, 0, 76, 24}},
    {{100, 40, 6, 13}, {0, 5, 100, 69}, {0, 2, 100, 35}},
    {{300, 40, 0, 0}, {96, 0, 107, 80}, {96, 0, 107, 40}},  // wide: height limits
    {{40, 100, 0, 0}, {0, 85, 40, 30}, {0, 42, 40, 16}},    // tall: width limits
    {{80, 24, 8, 0}, {8, 0, 64, 48}, {8, 0, 64, 24}},       // half-known size: ignored
    {{10, 5, 0, 0}, {0, 1, 10, 8}, {0, 0, 10, 5}},
    {{1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 1}},
    {{0, 24, 0, 0}, {}, {}},
    {{80, 0, 0, 0}, {}, {}},
    {{-5, -5, 0, 0}, {}, {}},
};

TEST(FitHalfBlocks, PlacesThePictureAsTheTableSays) {
  for (const FitCase& c : kFitCases) {
    SCOPED_TRACE(testing::Message() << c.window.cols << "x" << c.window.rows << " cell "
                                    << c.window.cell_px_w << "x" << c.window.cell_px_h);
    const kit::Rect fit = fit_half_blocks(c.window);
    EXPECT_EQ(fit, c.sub_pixels) << fit.x << "," << fit.y << " " << fit.width << "x" << fit.height;
    EXPECT_EQ(cells_of_half_blocks(fit), c.cells);
  }
}

// Over a sweep of windows and cell shapes: the picture lies inside the grid, touches two
// opposite sides, is centred to within one unit, and its shape is 4:3 within rounding.
TEST(FitCentred, IsLargestCentredAndFourByThreeForManyGrids) {
  const double cell_shapes[][2] = {{1, 2}, {8, 19}, {6, 13}, {10, 22}, {9, 21}, {10, 10}};
  for (const auto& shape : cell_shapes) {
    for (int w = 1; w <= 260; w += 7) {
      for (int h = 1; h <= 160; h += 5) {
        SCOPED_TRACE(testing::Message()
                     << w << "x" << h << " unit " << shape[0] << "x" << shape[1] / 2);
        const double uw = shape[0];
        const double uh = shape[1] / 2;
        const kit::Rect f = fit_centred(w, h, uw, uh, kit::kScreenAspect);
        ASSERT_GE(f.width, 1);
        ASSERT_GE(f.height, 1);
        ASSERT_GE(f.x, 0);
        ASSERT_GE(f.y, 0);
        ASSERT_LE(f.x + f.width, w);
        ASSERT_LE(f.y + f.height, h);
        EXPECT_TRUE(f.width == w || f.height == h);
        EXPECT_LE(std::abs((w - f.width - f.x) - f.x), 1);
        EXPECT_LE(std::abs((h - f.height - f.y) - f.y), 1);
        // Rounding either side by half a unit must bracket 4:3, unless clamped to 1.
        if (f.width > 1 && f.height > 1) {
          const double widest = (f.width + 0.5) * uw / ((f.height - 0.5) * uh);
          const double narrowest = (f.width - 0.5) * uw / ((f.height + 0.5) * uh);
          EXPECT_LE(narrowest, kit::kScreenAspect);
          EXPECT_GE(widest, kit::kScreenAspect);
        }
      }
    }
  }
}

TEST(FitCentred, RejectsUnitsThatAreNotPositive) {
  EXPECT_EQ(fit_centred(80, 48, 0.0, 1.0, kit::kScreenAspect), kit::Rect{});
  EXPECT_EQ(fit_centred(80, 48, 1.0, -1.0, kit::kScreenAspect), kit::Rect{});
  EXPECT_EQ(fit_centred(80, 48, 1.0, 1.0, 0.0), kit::Rect{});
}

TEST(CellsOfHalfBlocks, CountsACellWhenEitherHalfIsPicture) {
  EXPECT_EQ(cells_of_half_blocks({3, 1, 4, 2}), (kit::Rect{3, 0, 4, 2}));
  EXPECT_EQ(cells_of_half_blocks({3, 1, 4, 1}), (kit::Rect{3, 0, 4, 1}));
  EXPECT_EQ(cells_of_half_blocks({0, 2, 4, 3}), (kit::Rect{0, 1, 4, 2}));
  EXPECT_EQ(cells_of_half_blocks({0, 0, 0, 3}), kit::Rect{});
}

}  // namespace
}  // namespace vorline::terminal
