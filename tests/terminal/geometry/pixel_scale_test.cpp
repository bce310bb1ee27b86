#include "terminal/geometry/pixel_scale.h"

#include <gtest/gtest.h>

namespace vorline::terminal {
namespace {

TEST(PixelScale, LargestScaleAtTheOldScreensShape) {
  struct Case {
    int w, h;
    PixelScale want;
  };
  const Case cases[] = {
      {319, 200, {0, 0}},
      {320, 199, {0, 0}},
      // Too low for 1.2 at one pixel across: the rows take the whole height.
      {320, 200, {1, 1}},
      {320, 233, {1, 233, 200}},  // 2.9 % flat: the lowest within 3 %
      {320, 240, {1, 6, 5}},
      {639, 1000, {1, 6, 5}},
      {640, 480, {2, 12, 5}},
      // 3 x 3 would be a sixth too flat: 2 across, 2.4 down.
      {960, 600, {2, 12, 5}},
      {960, 700, {3, 7, 2}},  // 3 across, 3.5 down: 2.8 % flat, and larger
      {960, 720, {3, 18, 5}},
      {1280, 800, {3, 18, 5}},
      {1280, 1000, {4, 24, 5}},
      {1600, 1200, {5, 6, 1}},
      {1920, 1080, {4, 24, 5}},
      {3840, 2160, {9, 54, 5}},
      // At most 4096 pixels each way, however large the space (and no overflow on the way).
      {4096, 4096, {12, 72, 5}},
      {1'000'000, 1'000'000, {12, 72, 5}},
      {2'147'483'647, 2'147'483'647, {12, 72, 5}},
      {2'147'483'647, 1080, {4, 24, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const PixelScale got = choose_pixel_scale(c.w, c.h);
    EXPECT_EQ(got, c.want) << got.sx << " x " << got.down << "/" << got.per;
    if (got.fits()) {
      EXPECT_LE(got.width_px(), std::min(c.w, kMaxDrawnPx));
      EXPECT_LE(got.height_px(), std::min(c.h, kMaxDrawnPx));
    }
  }
}

// Every picture row is a run of whole terminal rows, of the two heights either side of the
// mean, and every terminal row maps back to the row that covers it; the shape is within 3 %
// of 1.2 wherever the space is 234 pixels high or more.
TEST(PixelScale, RowsAreWholeRunsThatMapBack) {
  for (int h = 200; h <= 1300; h += 3) {
    for (const int w : {320, 700, 1000, 1300}) {
      const PixelScale s = choose_pixel_scale(w, h);
      SCOPED_TRACE(testing::Message()
                   << w << " x " << h << ": " << s.sx << " x " << s.down << "/" << s.per);
      ASSERT_TRUE(s.fits());
      if (h >= 234) {
        EXPECT_LT(s.shape_error_basis_points(), kMaxShapeErrorBasisPoints);
      }
      const int low = s.down / s.per;
      const int high = (s.down + s.per - 1) / s.per;
      for (int y = 0; y < kit::kScreenHeight; ++y) {
        const int rh = s.row_height(y);
        ASSERT_TRUE(rh == low || rh == high) << "row " << y << " is " << rh << " high";
        for (int py = s.top(y); py < s.top(y + 1); ++py) {
          ASSERT_EQ(s.row_at(py), y) << "terminal row " << py;
        }
      }
      for (int px = 0; px < s.width_px(); px += 7) {
        ASSERT_EQ(s.column_at(px), px / s.sx);
      }
    }
  }
}

}  // namespace
}  // namespace vorline::terminal
