/*
 * Checks the sixel path from the choice of scale, through encoding, to the pixels a terminal
 * window ends up showing. Scale and colour arithmetic is tested with plain values, while encoder
 * and presenter output is mostly decoded by a model window and compared with the source screen,
 * which leaves the exact bytes free to vary. The presenter remembers what it last drew, so order
 * matters in its tests: geometry first, then a full draw, then a change whose output is judged
 * separately. Where a later draw must be complete, it is either measured as one full-size image or
 * decoded into a blank window.
 */
#include "terminal/presenters/sixel_presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "support/pixel_rig.h"
#include "support/sixel_decoder.h"
#include "support/test_screens.h"
#include "terminal/presenters/pixel_scale.h"
#include "terminal/presenters/sixel_encoder.h"

namespace vorline::terminal {
namespace {

using test::box;
using test::test_palette;
using Rig = test::PixelRig<SixelPresenter, test::SixelWindow>;

kit::Screen noisy_screen() { return test::noisy_screen(3, 7); }

// Every window pixel shows the screen pixel under it, and nothing is painted elsewhere.
::testing::AssertionResult shows_screen(const test::SixelWindow& w, const CellGeometry& g,
                                        const SixelPresenter::Layout& l, const kit::Screen& s) {
  // The layout gives its corner in cells but its width and height in pixels, so only the corner is
  // multiplied by the cell size. The identity function means colours must come back exactly, with
  // no loss allowed for the trip through sixel.
  return test::window_shows_screen(
      w, g, {l.col * g.cell_px_w, l.row * g.cell_px_h, l.width, l.height, l.scale}, s,
      [](kit::Rgb6 c) { return c; });
}

::testing::AssertionResult shows_screen(const Rig& rig, const kit::Screen& s) {
  return shows_screen(rig.window, rig.geometry, rig.presenter.layout(), s);
}

// The 320 x 200 picture needs taller than wide pixels to look 4:3; {5, 6} gives exactly 1600 x
// 1200. At 1280 x 800 the answer is {3, 4}, 960 x 800 or 1.2:1, because {4, 4} would stay at
// 1.6:1. A space too small in either direction gives {0, 0}.
TEST(PixelScale, LargestWholeScaleNearFourByThree) {
  struct Case {
    int w, h;
    PixelScale want;
  };
  const Case cases[] = {
      {319, 200, {0, 0}},    {320, 199, {0, 0}},   {320, 200, {1, 1}},   {639, 1000, {1, 1}},
      {640, 400, {2, 2}},    {960, 600, {3, 3}},   {960, 800, {3, 4}},   {1280, 799, {3, 3}},
      {1280, 800, {3, 4}},   {1280, 1000, {4, 5}}, {1600, 1200, {5, 6}}, {1920, 1080, {4, 5}},
      {3840, 2160, {8, 10}},
      // At most 4096 pixels each way, however large the space (and no overflow on the way).
      {4096, 4096, {12, 14}},
      {1'000'000, 1'000'000, {12, 14}},
      {2'147'483'647, 2'147'483'647, {12, 14}},
      {2'147'483'647, 1080, {4, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_pixel_scale(c.w, c.h), c.want) << c.w << " x " << c.h;
  }
}

// Sixel states colours in percent, so 64 levels pass through the range 0 to 100. Each level must
// come back as itself, otherwise the exact colour comparisons in the other tests could not hold.
TEST(SixelEncoder, EverySixBitChannelSurvivesPercent) {
  for (int v = 0; v < 64; ++v) {
    EXPECT_GE(sixel_percent(v), 0);
    EXPECT_LE(sixel_percent(v), 100);
    EXPECT_EQ(sixel_channel(sixel_percent(v)), v) << v;
  }
}

// Rectangles are in scaled pixels, not picture pixels, so they may begin or end anywhere inside an
// enlarged pixel. Sixel bands are six pixels high: 200 rows make 33 full bands and one of two
// rows.
TEST(SixelEncoder, RectangleDecodesToTheScaledPixels) {
  struct Case {
    PixelScale scale;
    kit::Rect rect;
  };
  const Case cases[] = {
      {{1, 1}, {0, 0, 320, 200}},  // whole screen, last band partial
      {{2, 2}, {5, 7, 33, 20}},    // starts inside a picture pixel
      {{3, 4}, {0, 0, 960, 800}},  // bands cross picture rows unevenly
      {{5, 6}, {13, 29, 47, 31}},  // odd corner, odd size
      {{1, 1}, {319, 199, 1, 1}},  // the last pixel alone
  };
  const kit::Screen s = noisy_screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale.sx << "x" << c.scale.sy << " rect " << c.rect.x
                                    << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
    // Cursor positions count from one and give the row first, so a rectangle at x 5, y 7 starts
    // with row 8, column 6.
    std::string out =
        "\x1b[" + std::to_string(c.rect.y + 1) + ";" + std::to_string(c.rect.x + 1) + "H";
    SixelEncoder enc;
    enc.encode(s.pixels(), s.palette(), c.scale, c.rect, out);
    // One-pixel cells, so the image starts exactly at the rectangle's corner.
    test::SixelWindow w(c.rect.x + c.rect.width, c.rect.y + c.rect.height + 6, 1, 1);
    // The window ends at the rectangle's right edge but has six spare rows below it, one full
    // band, so that a partial last band painting too far down shows up.
    ASSERT_TRUE(w.feed(out)) << w.error();
    for (int y = 0; y < c.rect.y + c.rect.height + 6; ++y) {
      for (int x = 0; x < c.rect.x + c.rect.width; ++x) {
        // No test against the right edge is needed, since the loop over x stops there.
        const bool inside = x >= c.rect.x && y >= c.rect.y && y < c.rect.y + c.rect.height;
        const auto got = w.at(x, y);
        if (!inside) {
          ASSERT_FALSE(got) << "painted outside at " << x << "," << y;
          continue;
        }
        // Dividing the window position, not the offset in the rectangle, keeps the picture's own
        // pixel grid: at scale 2, the corner 5,7 shows picture pixel 2,3.
        const kit::Rgb6 want =
            s.palette()[static_cast<std::size_t>(s.get_pixel(x / c.scale.sx, y / c.scale.sy))];
        ASSERT_TRUE(got && *got == want) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(SixelEncoder, FlatPictureUsesRuns) {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  std::string out;
  SixelEncoder enc;
  // 600 rows at six per band make 100 bands, so the limit of 1200 bytes allows under 12 bytes a
  // band, header and palette included. Writing out each of the 960 columns would far exceed it.
  enc.encode(s.pixels(), s.palette(), {3, 3}, {0, 0, 960, 600}, out);
  // One colour, 100 bands of one run each.
  EXPECT_LT(out.size(), 1200u);
}

struct GeometryCase {
  CellGeometry geometry;
  PixelScale scale;
};

// The expected scales follow from the space left after one text row is set aside. The first case
// has 320 x 304 pixels and the second 600 x 507, and both have room for only one picture width.
const GeometryCase kGeometries[] = {
    {{40, 20, 8, 16}, {1, 1}},    // small window
    {{100, 40, 6, 13}, {1, 1}},   // xterm default font
    {{120, 50, 10, 20}, {3, 4}},  // 1200 x 980 pixels, 980 less the free row
    {{200, 60, 9, 21}, {5, 6}},   // 1800 x 1239 pixels
};

TEST(SixelPresenter, FirstDrawShowsTheWholeScreenCentredAboveTheLastRow) {
  const kit::Screen s = noisy_screen();
  for (const GeometryCase& c : kGeometries) {
    const CellGeometry& g = c.geometry;
    SCOPED_TRACE(testing::Message()
                 << g.cols << "x" << g.rows << " cells of " << g.cell_px_w << "x" << g.cell_px_h);
    Rig rig(g);
    const SixelPresenter::Layout& l = rig.presenter.layout();
    EXPECT_EQ(l.scale, c.scale);
    ASSERT_TRUE(rig.draw(s));
    EXPECT_EQ(rig.window.images().size(), 1u);
    EXPECT_FALSE(rig.window.scrolled());
    EXPECT_TRUE(shows_screen(rig, s));
    // Centred to the cell: the margins differ by less than a cell.
    const int left = l.col * g.cell_px_w;
    const int right = g.cols * g.cell_px_w - left - l.width;
    // The picture can start only on a cell boundary, so exact centring is not always possible.
    // With 100 columns of 6 pixels and a 320-pixel picture, 280 are spare, and the nearest split
    // is 138 on the left and 142 on the right.
    EXPECT_LT(std::abs(right - left), 2 * g.cell_px_w);
  }
}

// Runs each one-pixel move at each geometry because a changed picture pixel falls differently on
// the cells as the scale and cell size vary. Both sides are tested: the window must be right, and
// no unchanged cell may be sent.
TEST(SixelPresenter, BoxMoveResendsOnlyTheChangedCells) {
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
      const int bx = 100;
      const int by = 60;
      box(s, bx, by);
      Rig rig(g);
      ASSERT_TRUE(rig.draw(s));
      // Must be read before the next draw, since the rig's output is then that of the second draw
      // alone.
      const std::size_t first = rig.out.size();

      // A copy is needed because the following calls edit the same screen in place.
      const auto before = std::vector<std::uint8_t>(s.pixels().begin(), s.pixels().end());
      box(s, bx, by);
      box(s, bx + m.dx, by + m.dy);
      ASSERT_TRUE(rig.draw(s));
      EXPECT_TRUE(shows_screen(rig, s));
      EXPECT_FALSE(rig.window.scrolled());
      EXPECT_LT(rig.out.size() * 5, first);

      // Every cell of every image sent holds a picture pixel that changed.
      const auto& l = rig.presenter.layout();
      ASSERT_FALSE(rig.window.images().empty());
      for (const auto& r : rig.window.images()) {
        // Walks the image in whole cells from its own corner, so each cell must justify itself;
        // one changed cell cannot excuse a larger rectangle around it.
        for (int cy = r.y; cy < r.y + r.h; cy += g.cell_px_h) {
          for (int cx = r.x; cx < r.x + r.w; cx += g.cell_px_w) {
            bool changed = false;
            for (int y = cy; y < cy + g.cell_px_h && !changed; ++y) {
              for (int x = cx; x < cx + g.cell_px_w && !changed; ++x) {
                // Maps a window pixel back to the picture: with 10-pixel cells, a layout at column
                // 12 and a horizontal scale of 3, window x 150 is picture x 10.
                const int px = (x - l.col * g.cell_px_w) / l.scale.sx;
                const int py = (y - l.row * g.cell_px_h) / l.scale.sy;
                // A cell at the picture's edge can reach past it, as when 200 rows are laid over
                // 16-pixel cells. Those pixels have no source and prove nothing either way.
                if (px < 0 || py < 0 || px >= kit::kScreenWidth || py >= kit::kScreenHeight) {
                  continue;
                }
                const auto i = static_cast<std::size_t>(py * kit::kScreenWidth + px);
                changed = before[i] != s.pixels()[i];
              }
            }
            EXPECT_TRUE(changed) << "cell at " << cx << "," << cy << " re-sent unchanged";
          }
        }
      }

      // Goes to the presenter directly with an empty string, so that even a stray cursor movement
      // would be seen.
      std::string third;
      rig.presenter.draw(s, third);
      EXPECT_EQ(third, "") << "nothing changed, nothing sent";
    }
  }
}

TEST(SixelPresenter, PaletteChangeRedrawsTheWholeScreen) {
  const CellGeometry g{120, 50, 10, 20};
  kit::Screen s = noisy_screen();
  Rig rig(g);
  ASSERT_TRUE(rig.draw(s));
  // The pixel indices stay the same and only their colours change, so comparing indices alone
  // would find nothing to send.
  s.set_palette(test_palette(11));
  ASSERT_TRUE(rig.draw(s));
  ASSERT_EQ(rig.window.images().size(), 1u);
  EXPECT_EQ(rig.window.images()[0].w, rig.presenter.layout().width);
  EXPECT_EQ(rig.window.images()[0].h, rig.presenter.layout().height);
  EXPECT_TRUE(shows_screen(rig, s));
}

// Only the second draw reaches the window, which starts blank, so the picture must be complete
// without help from the first.
TEST(SixelPresenter, ResizeErasesTheOldImageAndDrawsAtTheNewPlace) {
  const kit::Screen s = noisy_screen();
  SixelPresenter p;
  p.resize({120, 50, 10, 20});
  std::string out;
  p.draw(s, out);
  const CellGeometry g{100, 40, 6, 13};
  p.resize(g);
  out.clear();
  p.draw(s, out);
  // Searching backwards from position 0 can match only at the start. The erase has to come first,
  // as it would otherwise wipe the new image.
  EXPECT_EQ(out.rfind("\x1b[2J", 0), 0u);
  test::SixelWindow w(g.cols, g.rows, g.cell_px_w, g.cell_px_h);
  ASSERT_TRUE(w.feed(out)) << w.error();
  EXPECT_TRUE(shows_screen(w, g, p.layout(), s));
}

TEST(SixelPresenter, LeaveErasesAndTheNextDrawIsWhole) {
  const CellGeometry g{100, 40, 6, 13};
  const kit::Screen s = noisy_screen();
  SixelPresenter p;
  p.resize(g);
  std::string out;
  p.draw(s, out);
  std::string left;
  p.leave(left);
  EXPECT_EQ(left, "\x1b[2J");
  // The same unchanged screen is drawn again. Without the leave in between, this would send
  // nothing, so a full picture shows that the presenter forgot its earlier draw.
  out.clear();
  p.draw(s, out);
  test::SixelWindow w(g.cols, g.rows, g.cell_px_w, g.cell_px_h);
  ASSERT_TRUE(w.feed(out)) << w.error();
  EXPECT_TRUE(shows_screen(w, g, p.layout(), s));
}

// The last case is 320 pixels wide and 13 x 16 = 208 high, but only 192 without the last row,
// which is short of 200.
TEST(SixelPresenter, DrawsNothingWithoutRoomOrCellSize) {
  const CellGeometry cases[] = {
      {30, 10, 8, 16},  // 240 x 144 pixels
      {100, 40, 0, 0},  // cell size unknown
      {40, 13, 8, 16},  // 200 pixels high only with the last row
  };
  const kit::Screen s = noisy_screen();
  for (const CellGeometry& g : cases) {
    SixelPresenter p;
    p.resize(g);
    std::string out;
    p.draw(s, out);
    EXPECT_EQ(out, "") << g.cols << "x" << g.rows;
  }
}

// The same geometry gets {5, 6} with the default limit. Here 640 / 320 and 480 / 200 both allow a
// factor of 2 at most.
TEST(SixelPresenter, KeepsWithinTheTerminalsImageLimit) {
  SixelPresenter p(640, 480);
  p.resize({200, 60, 9, 21});
  EXPECT_EQ(p.layout().scale, (PixelScale{2, 2}));
}

}  // namespace
}  // namespace vorline::terminal
