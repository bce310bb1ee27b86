#include "terminal/geometry/pixel_layout.h"

#include <gtest/gtest.h>

namespace vorline::terminal {
namespace {

// The rooms the two pixel presenters give the picture.
const PixelRoom kSixelRoom{.keep_last_row = true, .corner_on_cell = true, .band = 6};
const PixelRoom kKittyRoom{};

TEST(PixelLayout, CentredAtTheLargestScaleInTheRoomItIsGiven) {
  struct Case {
    const char* what;
    CellGeometry geometry;
    PixelRoom room;
    PixelLayout want;
  };
  const Case cases[] = {
      // 1200 x 980 above the last row: 3 x 3.6, corner moved up and left onto a cell corner.
      {"sixel, 120x50 of 10x20", {120, 50, 10, 20}, kSixelRoom, {{3, 18, 5}, 120, 120, 960, 720}},
      // The whole 1200 x 1000 window, centred to the pixel.
      {"kitty, 120x50 of 10x20", {120, 50, 10, 20}, kKittyRoom, {{3, 18, 5}, 120, 140, 960, 720}},
      {"sixel, 160x50 of 10x20", {160, 50, 10, 20}, kSixelRoom, {{4, 24, 5}, 160, 0, 1280, 960}},
      {"kitty, 160x50 of 10x20", {160, 50, 10, 20}, kKittyRoom, {{4, 24, 5}, 160, 20, 1280, 960}},
      // Odd cells: the corner on 6 x 13 cell corners; kitty's off them.
      {"sixel, 100x40 of 6x13", {100, 40, 6, 13}, kSixelRoom, {{1, 6, 5}, 138, 130, 320, 240}},
      {"kitty, 100x40 of 6x13", {100, 40, 6, 13}, kKittyRoom, {{1, 6, 5}, 140, 140, 320, 240}},
      // 224 rows above the last one, cut to 222 by the bands: the rows take them all.
      {"sixel, 40x15 of 8x16", {40, 15, 8, 16}, kSixelRoom, {{1, 111, 100}, 0, 0, 320, 222}},
      // The terminal's image limit caps the scale.
      {"sixel, 640x480 at most",
       {200, 60, 9, 21},
       {.keep_last_row = true,
        .corner_on_cell = true,
        .band = 6,
        .max_width = 640,
        .max_height = 480},
       {{2, 12, 5}, 576, 378, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PixelLayout got = pixel_layout(c.geometry, c.room);
    EXPECT_EQ(got, c.want) << got.scale.sx << " x " << got.scale.down << "/" << got.scale.per
                           << " at " << got.left << "," << got.top << ", " << got.width << " x "
                           << got.height;
    EXPECT_LE(got.left + got.width, c.geometry.cols * c.geometry.cell_px_w);
    const int rows = c.geometry.rows - (c.room.keep_last_row ? 1 : 0);
    EXPECT_LE(got.rows_reached(c.geometry), rows);
    if (c.room.corner_on_cell) {
      EXPECT_EQ(got.left % c.geometry.cell_px_w, 0);
      EXPECT_EQ(got.top % c.geometry.cell_px_h, 0);
    }
  }
}

TEST(PixelLayout, DoesNotFitWithoutCellSizeOrRoom) {
  struct Case {
    const char* what;
    CellGeometry geometry;
    PixelRoom room;
  };
  const Case cases[] = {
      {"cell size unknown", {100, 40, 0, 0}, kKittyRoom},
      {"240 x 144 pixels", {30, 10, 8, 16}, kKittyRoom},
      {"200 pixels high only with the last row", {40, 13, 8, 16}, kSixelRoom},
      {"one row, kept free", {200, 1, 10, 400}, kSixelRoom},
      {"no columns", {0, 40, 10, 20}, kKittyRoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PixelLayout got = pixel_layout(c.geometry, c.room);
    EXPECT_FALSE(got.fits());
    EXPECT_EQ(got.rows_reached(c.geometry), 0);
  }
  // The same 208-pixel-high window fits when the last row is not kept free.
  EXPECT_TRUE(pixel_layout({40, 13, 8, 16}, kKittyRoom).fits());
}

}  // namespace
}  // namespace vorline::terminal
