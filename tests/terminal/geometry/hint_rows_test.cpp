// Where the lines of key hints go: capture mode keeps a row at every window size (two where
// text mode will have none), text mode uses the row below the 24 lines where there is one.

#include "terminal/geometry/hint_rows.h"

#include <gtest/gtest.h>

namespace vorline::terminal {
namespace {

TEST(HintRows, CaptureModeKeepsARowAtEverySizeAndTwoWhereTextModeHasNone) {
  struct Case {
    int rows;
    int kept;
  };
  const Case cases[] = {{1, 0},  {2, 1},  {3, 2},  {20, 2}, {24, 2},
                        {25, 1}, {30, 1}, {40, 1}, {60, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(capture_hint_rows(c.rows), c.kept) << c.rows << " rows";
    const CellGeometry area = picture_area(CellGeometry{80, c.rows, 9, 18});
    EXPECT_EQ(area, (CellGeometry{80, c.rows - c.kept, 9, 18})) << c.rows << " rows";
  }
}

TEST(HintRows, TextModeTakesTheRowBelowTheTwentyFourLines) {
  struct Case {
    int rows;
    bool last_row_blank;
    int row;
  };
  const Case cases[] = {
      {24, true, -1},  {25, true, 24},  {26, true, 24},  {40, true, 24},
      {25, false, -1}, {26, false, 25}, {40, false, 25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_hint_row(c.rows, c.last_row_blank), c.row)
        << c.rows << " rows, last row " << (c.last_row_blank ? "blank" : "written");
  }
}

}  // namespace
}  // namespace vorline::terminal
