/*
 * Checks a table of rectangle pairs for overlap and intersection, then checks that corners count
 * as inside. A Rect is written as x, y, width, height, while from_corners() takes the first and
 * last pixel.
 */
#include "kit/rect.h"

#include <gtest/gtest.h>

namespace vorline::kit {
namespace {

TEST(Rect, IntersectionAndOverlap) {
  struct Case {
    const char* what;
    Rect a;
    Rect b;
    Rect both;  // intersect(a, b), when not empty
    bool overlap;
  };
  // Clipping example: x from -3 with width 79 ends before 76, so 76 columns remain; 250 + 79 = 329
  // is cut at 320, leaving 70.
  const Case cases[] = {
      {"inside", {10, 10, 5, 5}, {0, 0, 320, 200}, {10, 10, 5, 5}, true},
      {"off the top-left corner", {-3, -2, 79, 48}, {0, 0, 320, 200}, {0, 0, 76, 46}, true},
      {"off the bottom-right corner",
       {250, 160, 79, 48},
       {0, 0, 320, 200},
       {250, 160, 70, 40},
       true},
      {"sharing one column", {0, 0, 10, 10}, {9, 5, 10, 10}, {9, 5, 1, 5}, true},
      {"side by side", {0, 0, 10, 10}, {10, 0, 10, 10}, {}, false},
      {"inside out", Rect::from_corners(78, 47, 0, 0), {0, 0, 320, 200}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(overlap(c.a, c.b), c.overlap);
    EXPECT_EQ(overlap(c.b, c.a), c.overlap);
    if (c.overlap) {
      EXPECT_EQ(intersect(c.a, c.b), c.both);
    } else {
      EXPECT_TRUE(intersect(c.a, c.b).empty());
    }
  }
}

TEST(Rect, CornersAreInside) {
  const Rect r = Rect::from_corners(3, 4, 10, 20);
  // Both corners belong to the rectangle: 10 - 3 + 1 = 8 wide, 20 - 4 + 1 = 17 high.
  EXPECT_EQ(r, (Rect{3, 4, 8, 17}));
  EXPECT_EQ(r.last_x(), 10);
  EXPECT_EQ(r.last_y(), 20);
  EXPECT_TRUE(r.contains(3, 4) && r.contains(10, 20));
  EXPECT_FALSE(r.contains(11, 20) || r.contains(10, 21) || r.contains(2, 4));
}

}  // namespace
}  // namespace vorline::kit
