/*
 * Draws on a screen and reads pixels back, to pin down clipping, XOR outlines and what a mode
 * change or page clear resets. Each test starts from graphics_screen(), whose blank page lets
 * count_nonzero() tell how many pixels a call changed. The box counts need set_color(255) first:
 * each touched zero pixel then becomes 255, and the same box drawn again brings it back to 0.
 */
#include "kit/screen.h"

#include <gtest/gtest.h>

#include "kit/palette.h"

namespace vorline::kit {
namespace {

int count_nonzero(const Screen& s) {
  int n = 0;
  for (auto p : s.pixels()) n += p != 0;
  return n;
}

Screen graphics_screen() {
  Screen s;
  s.set_mode(kGraphicsMode);
  return s;
}

TEST(Screen, SettingTheGraphicsModeClearsPixelsAndResetsDrawingState) {
  Screen s = graphics_screen();
  s.set_color(255);
  s.draw_box_xor(0, 78, 0, 47);
  s.set_palette(Palette{});
  s.set_mode(kGraphicsMode);
  EXPECT_EQ(count_nonzero(s), 0);
  EXPECT_EQ(s.color(), 0);
  EXPECT_EQ(s.palette(), default_palette());
  EXPECT_TRUE(s.outlines().empty());
}

TEST(Screen, BoxOutlineChangesEachPixelOnceAndDrawingItAgainRestores) {
  Screen s = graphics_screen();
  s.set_color(255);
  s.draw_box_xor(10, 88, 20, 67);
  // Rows 20 and 67 give 79 pixels each, the 46 rows between them two each. A corner inverted twice
  // would return to 0 and lower the count.
  EXPECT_EQ(count_nonzero(s), 250);  // 79 + 79 + 46 + 46
  EXPECT_EQ(s.get_pixel(10, 20), 255);
  EXPECT_EQ(s.get_pixel(88, 67), 255);
  EXPECT_EQ(s.get_pixel(11, 21), 0);
  ASSERT_EQ(s.outlines().size(), 1u);
  s.draw_box_xor(10, 88, 20, 67);
  EXPECT_EQ(count_nonzero(s), 0);
  EXPECT_TRUE(s.outlines().empty());
}

TEST(Screen, OutlineOverPixelsShows255MinusTheIndex) {
  Screen s = graphics_screen();
  const std::uint8_t row[3] = {0, 100, 255};
  s.put_row(0, 0, row);
  s.set_color(255);
  // The row written above is this box's top edge, so its three pixels are each inverted once: 100
  // becomes 255 - 100 = 155.
  s.draw_box_xor(0, 2, 0, 1);
  EXPECT_EQ(s.get_pixel(0, 0), 255);
  EXPECT_EQ(s.get_pixel(1, 0), 155);
  EXPECT_EQ(s.get_pixel(2, 0), 0);
}

struct ClipCase {
  const char* name;
  std::int16_t min_x, max_x, min_y, max_y;
  int changed;
};

TEST(Screen, OutlineIsClippedRowByRow) {
  const ClipCase cases[] = {
      {"off the left edge", -5, 4, 0, 9, 5 + 5 + 8},   // rows 0 and 9: x 0..4; sides: only x=4
      {"off the bottom", 0, 9, 195, 204, 10 + 4 * 2},  // top row, then sides on 196..199
      {"off the right", 315, 324, 0, 3, 5 + 5 + 2},    // left side only
      {"wholly outside", 400, 420, 0, 5, 0},
      {"single pixel", 7, 7, 7, 7, 1},
      {"one row", 0, 9, 5, 5, 10},
  };
  for (const auto& c : cases) {
    Screen s = graphics_screen();
    s.set_color(255);
    s.draw_box_xor(c.min_x, c.max_x, c.min_y, c.max_y);
    EXPECT_EQ(count_nonzero(s), c.changed) << c.name;
    s.draw_box_xor(c.min_x, c.max_x, c.min_y, c.max_y);
    EXPECT_EQ(count_nonzero(s), 0) << c.name;
  }
}

TEST(Screen, ClearPageKeepsThePaletteAndDropsOutlines) {
  Screen s = graphics_screen();
  Palette grey{};
  for (std::size_t i = 0; i < 256; ++i) {
    // Dividing by 4 keeps the components within 0..63.
    const auto v = static_cast<std::uint8_t>(i / 4);
    grey[i] = {v, v, v};
  }
  s.set_palette(grey);
  s.set_color(255);
  s.draw_box_xor(0, 78, 0, 47);
  s.clear_page();
  EXPECT_EQ(count_nonzero(s), 0);
  EXPECT_EQ(s.palette(), grey);
  EXPECT_TRUE(s.outlines().empty());
}

TEST(Screen, PutRowClipsAtBothEdges) {
  Screen s = graphics_screen();
  const std::uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  s.put_row(-2, 0, row);
  s.put_row(317, 1, row);
  s.put_row(0, 200, row);
  EXPECT_EQ(s.get_pixel(0, 0), 3);
  EXPECT_EQ(s.get_pixel(3, 0), 6);
  EXPECT_EQ(s.get_pixel(319, 1), 3);
  // Four pixels remain of the row starting at -2 and three of the one at 317; row 200 is below the
  // page and adds none.
  EXPECT_EQ(count_nonzero(s), 7);
}

}  // namespace
}  // namespace vorline::kit
