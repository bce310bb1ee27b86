#include "terminal/presenters/iterm_presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/palette.h"
#include "kit/screen.h"
#include "support/iterm_decoder.h"
#include "support/pixel_rig.h"
#include "support/test_screens.h"
#include "terminal/geometry/pixel_scale.h"

namespace vorline::terminal {
namespace {

using test::box;
using test::test_palette;
using Rig = test::PixelRig<ItermPresenter, test::ItermWindow>;

kit::Screen noisy_screen() { return test::noisy_screen(3, 7); }

test::ItermWindow::Rgb as_shown(kit::Rgb6 c) {
  return {kit::widen6(c.r), kit::widen6(c.g), kit::widen6(c.b)};
}

::testing::AssertionResult shows_screen(const test::ItermWindow& w, const CellGeometry& g,
                                        const ItermPresenter::Layout& l, const kit::Screen& s) {
  return test::window_shows_screen(w, g, {l.left, l.top, l.width, l.height}, l.scale, s, as_shown);
}

::testing::AssertionResult shows_screen(const Rig& rig, const kit::Screen& s) {
  return shows_screen(rig.window, rig.geometry, rig.presenter.layout(), s);
}

struct GeometryCase {
  CellGeometry geometry;
  PixelScale scale;
};

const GeometryCase kGeometries[] = {
    {{40, 20, 8, 16}, {1, 6, 5}},     // small window
    {{100, 40, 6, 13}, {1, 6, 5}},    // 600 x 507 pixels above the free row
    {{100, 40, 8, 16}, {2, 12, 5}},   // WezTerm's default font
    {{120, 50, 10, 20}, {3, 18, 5}},  // 1200 x 980 pixels, 980 less the free row
    {{200, 60, 9, 21}, {5, 6, 1}},    // 1800 x 1239 pixels
    {{100, 40, 16, 34}, {5, 6, 1}},   // iTerm2 on a Retina screen: 16 x 34 pixels a cell
};

// Each picture pixel a whole number of terminal pixels, the rows in a pattern whose mean is
// 1.2 times the width, centred to the cell and clear of the last row.
TEST(ItermPresenter, FirstDrawShowsTheWholeScreenExactlyAtTheOldShape) {
  // Noise, and a ramp in a grey palette, whose rows go as differences (PNG's Sub filter)
  // where the picture is shown once or twice across.
  const kit::Screen pictures[] = {noisy_screen(), test::ramp_screen(test::grey_palette())};
  for (const kit::Screen& s : pictures) {
    for (const GeometryCase& c : kGeometries) {
      const CellGeometry& g = c.geometry;
      SCOPED_TRACE(testing::Message()
                   << g.cols << "x" << g.rows << " cells of " << g.cell_px_w << "x" << g.cell_px_h);
      Rig rig(g);
      const ItermPresenter::Layout& l = rig.presenter.layout();
      EXPECT_EQ(l.scale, c.scale);
      EXPECT_LE(l.scale.shape_error_basis_points(), kMaxShapeErrorBasisPoints);
      ASSERT_TRUE(rig.draw(s));
      EXPECT_EQ(rig.window.images(), 1);
      EXPECT_TRUE(shows_screen(rig, s));
      EXPECT_EQ(l.left % g.cell_px_w, 0);
      EXPECT_EQ(l.top % g.cell_px_h, 0);
      const int left = l.left;
      const int right = g.cols * g.cell_px_w - left - l.width;
      EXPECT_LT(std::abs(right - left), 2 * g.cell_px_w);
      EXPECT_LT(rig.presenter.picture_rows(), g.rows);
    }
  }
}

// The terminal keeps no image to place again: a move re-sends the cells the outline
// crossed, a small part of the first frame.
TEST(ItermPresenter, BoxMoveResendsOnlyTheChangedCells) {
  struct Move {
    int dx, dy;
  };
  const Move moves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}};
  for (const GeometryCase& c : kGeometries) {
    for (const Move& m : moves) {
      const CellGeometry& g = c.geometry;
      SCOPED_TRACE(testing::Message()
                   << g.cols << "x" << g.rows << " move " << m.dx << "," << m.dy);
      kit::Screen s = noisy_screen();
      box(s, 100, 60);
      Rig rig(g);
      ASSERT_TRUE(rig.draw(s));
      const std::size_t first = rig.out.size();
      box(s, 100, 60);
      box(s, 100 + m.dx, 60 + m.dy);
      ASSERT_TRUE(rig.draw(s));
      EXPECT_TRUE(shows_screen(rig, s));
      EXPECT_GT(rig.window.images(), 1);
      EXPECT_LT(rig.out.size() * 5, first);
      std::string third;
      rig.presenter.draw(s, third);
      EXPECT_EQ(third, "") << "nothing changed, nothing sent";
    }
  }
}

// The rectangles a move re-sends go as differences too over a ramp in a grey palette,
// each row's first pixel from the rectangle's left edge.
TEST(ItermPresenter, BoxMoveOverARampShowsTheScreen) {
  for (const GeometryCase& c : kGeometries) {
    SCOPED_TRACE(testing::Message() << c.geometry.cols << "x" << c.geometry.rows);
    kit::Screen s = test::ramp_screen(test::grey_palette());
    box(s, 100, 60);
    Rig rig(c.geometry);
    ASSERT_TRUE(rig.draw(s));
    box(s, 100, 60);
    box(s, 101, 61);
    ASSERT_TRUE(rig.draw(s));
    EXPECT_TRUE(shows_screen(rig, s));
  }
}

TEST(ItermPresenter, PaletteChangeRedrawsTheWholeScreen) {
  const CellGeometry g{120, 50, 10, 20};
  kit::Screen s = noisy_screen();
  Rig rig(g);
  ASSERT_TRUE(rig.draw(s));
  s.set_palette(test_palette(11));
  ASSERT_TRUE(rig.draw(s));
  EXPECT_EQ(rig.window.images(), 2);
  EXPECT_TRUE(shows_screen(rig, s));
}

// A new window size erases the old picture first; leaving (and the restore on any other way
// out) erases it, and nothing is left on the screen.
TEST(ItermPresenter, ResizeAndEveryWayOutLeaveNothingBehind) {
  const kit::Screen s = noisy_screen();
  const CellGeometry g{100, 40, 6, 13};
  ItermPresenter p;
  p.resize({120, 50, 10, 20});
  std::string out;
  p.draw(s, out);
  p.resize(g);
  out.clear();
  p.draw(s, out);
  EXPECT_EQ(out.rfind("\x1b[2J", 0), 0u);
  test::ItermWindow w(g.cols, g.rows, g.cell_px_w, g.cell_px_h);
  ASSERT_TRUE(w.feed(out)) << w.error();
  EXPECT_TRUE(shows_screen(w, g, p.layout(), s));

  std::string removal;
  p.removal(removal);
  std::string left;
  p.leave(left);
  EXPECT_EQ(left, removal);
  ASSERT_TRUE(w.feed(left)) << w.error();
  EXPECT_TRUE(w.empty());
  out.clear();
  p.draw(s, out);
  ASSERT_TRUE(w.feed(out)) << w.error();
  EXPECT_TRUE(shows_screen(w, g, p.layout(), s)) << "after leaving, the next draw is whole";
}

TEST(ItermPresenter, DrawsNothingWithoutRoomOrCellSize) {
  const CellGeometry cases[] = {
      {30, 10, 8, 16},  // 240 x 144 pixels
      {100, 40, 0, 0},  // cell size unknown
      {40, 13, 8, 16},  // 200 pixels high only with the last row
  };
  const kit::Screen s = noisy_screen();
  for (const CellGeometry& g : cases) {
    ItermPresenter p;
    p.resize(g);
    std::string out;
    p.draw(s, out);
    EXPECT_EQ(out, "") << g.cols << "x" << g.rows;
    std::string removal;
    p.removal(removal);
    EXPECT_EQ(removal, "");
  }
}

}  // namespace
}  // namespace vorline::terminal
