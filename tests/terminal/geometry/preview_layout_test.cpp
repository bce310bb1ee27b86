// Where the preview goes: beside or below the picture where the window has room for both
// (the side that leaves the larger picture), nowhere where not, over the picture when the
// user turns it round there, and out of the way of the hints.

#include "terminal/geometry/preview_layout.h"

#include <gtest/gtest.h>

namespace vorline::terminal {
namespace {

TEST(PreviewLayout, BesideOrBelowWhereThePictureKeepsEnoughElseOverOnRequest) {
  struct Case {
    const char* what;
    CellGeometry window;
    bool wanted;
    bool toggled;
    PreviewLayout layout;
  };
  const Case cases[] = {
      {"80 x 24: no room", {80, 24, 0, 0}, true, false, {PreviewSide::kNone, {80, 24, 0, 0}}},
      {"80 x 24 turned round: over the picture",
       {80, 24, 0, 0},
       true,
       true,
       {PreviewSide::kOver, {80, 24, 0, 0}}},
      // 80 x 39 cells beside give the picture 80 x 60 half blocks: just enough.
      {"160 x 40: beside, centred on the picture's rows",
       {160, 40, 0, 0},
       true,
       false,
       {PreviewSide::kBeside, {80, 40, 0, 0}, 81, 7}},
      {"159 x 40: a column short", {159, 40, 0, 0}, true, false, {PreviewSide::kNone, {159, 40}}},
      {"159 x 40 turned round", {159, 40, 0, 0}, true, true, {PreviewSide::kOver, {159, 40}}},
      {"100 x 60: below, centred across",
       {100, 60, 0, 0},
       true,
       false,
       {PreviewSide::kBelow, {100, 35, 0, 0}, 10, 36}},
      // 100 x 30 cells above the preview give 80 x 60 half blocks, 100 x 29 give 77 x 58.
      {"100 x 56: below", {100, 56, 0, 0}, true, false, {PreviewSide::kBelow, {100, 31}, 10, 32}},
      {"100 x 55: a row short", {100, 55, 0, 0}, true, false, {PreviewSide::kNone, {100, 55}}},
      // Beside leaves 120 x 90 half blocks, below 91 x 68.
      {"200 x 60: beside, the larger picture",
       {200, 60, 0, 0},
       true,
       false,
       {PreviewSide::kBeside, {120, 60, 0, 0}, 121, 17}},
      {"200 x 60 turned round: the picture alone",
       {200, 60, 0, 0},
       true,
       true,
       {PreviewSide::kNone, {200, 60, 0, 0}}},
      {"200 x 60 with no preview (text mode's screen)",
       {200, 60, 0, 0},
       false,
       true,
       {PreviewSide::kNone, {200, 60, 0, 0}}},
      {"300 x 23: too few rows for the preview",
       {300, 23},
       true,
       false,
       {PreviewSide::kNone, {300, 23}}},
      // Square half cells: beside leaves 80 x 60, below 91 x 68.
      {"160 x 60 of 10 x 20 pixels: below",
       {160, 60, 10, 20},
       true,
       false,
       {PreviewSide::kBelow, {160, 35, 10, 20}, 40, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PreviewLayout got = preview_layout(c.window, c.wanted, c.toggled);
    EXPECT_EQ(got.side, c.layout.side);
    EXPECT_EQ(got.picture, c.layout.picture);
    EXPECT_EQ(got.col, c.layout.col);
    EXPECT_EQ(got.row, c.layout.row);
  }
}

// Beside the picture the preview ends above the hint row where the window has the rows, and
// a hint line that must share rows with it stops at the picture's part of the window.
TEST(PreviewLayout, ThePreviewAndTheHintsKeepOutOfEachOthersWay) {
  const PreviewLayout beside{PreviewSide::kBeside, {120, 60, 0, 0}, 121, 17};
  const PreviewLayout below{PreviewSide::kBelow, {100, 35, 0, 0}, 10, 36};
  struct Case {
    const char* what;
    PreviewLayout layout;
    int hint_row;
    int top;
    int cols;  // of a hint line on hint_row, in a window 200 wide
  };
  const Case cases[] = {
      {"beside, the hints well below", beside, 52, 17, 200},
      {"beside, the hints just below the centred rows", beside, 41, 17, 200},
      {"beside, the hints would cut it: raised", beside, 30, 6, 200},
      {"beside, fewer rows above the hints than it has: at the top, the hints cut short", beside,
       10, 0, 120},
      {"beside, no hint row", beside, -1, 17, 200},
      {"below: the window's last rows", below, 33, 36, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int top = preview_top(c.layout, c.hint_row);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(hint_cols(c.layout, 200, c.hint_row, top), c.cols);
  }
}

}  // namespace
}  // namespace vorline::terminal
