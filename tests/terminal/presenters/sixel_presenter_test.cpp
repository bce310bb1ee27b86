#include "terminal/presenters/sixel_presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "support/pixel_rig.h"
#include "support/sixel_decoder.h"
#include "support/test_screens.h"
#include "terminal/encoders/sixel_encoder.h"
#include "terminal/geometry/pixel_scale.h"

namespace vorline::terminal {
namespace {

using test::box;
using test::test_palette;
using Rig = test::PixelRig<SixelPresenter, test::SixelWindow>;

kit::Screen noisy_screen() { return test::noisy_screen(3, 7); }

// Every window pixel shows the screen pixel under it, and nothing is painted elsewhere.
::testing::AssertionResult shows_screen(const test::SixelWindow& w, const CellGeometry& g,
                                        const SixelPresenter::Layout& l, const kit::Screen& s) {
  return test::window_shows_screen(
      w, g, {l.col * g.cell_px_w, l.row * g.cell_px_h, l.width, l.height, l.scale}, s,
      [](kit::Rgb6 c) { return c; });
}

::testing::AssertionResult shows_screen(const Rig& rig, const kit::Screen& s) {
  return shows_screen(rig.window, rig.geometry, rig.presenter.layout(), s);
}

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

TEST(SixelEncoder, EverySixBitChannelSurvivesPercent) {
  for (int v = 0; v < 64; ++v) {
    EXPECT_GE(sixel_percent(v), 0);
    EXPECT_LE(sixel_percent(v), 100);
    EXPECT_EQ(sixel_channel(sixel_percent(v)), v) << v;
  }
}

TEST(SixelEncoder, RectangleDecodesToTheScaledPixels) {
  struct Case {
    PixelScale scale;
    kit::Rect rect;
  };
  const Case cases[] = {
      {{1, 1}, {0, 0, 320, 200}},         // whole screen, last band partial
      {{2, 2}, {5, 7, 33, 20}},           // starts inside a picture pixel
      {{3, 4}, {0, 0, 960, 800}},         // bands cross picture rows unevenly
      {{5, 6}, {13, 29, 47, 31}},         // odd corner, odd size
      {{1, 1}, {319, 199, 1, 1}},         // the last pixel alone
      {{3, 18, 5}, {0, 0, 960, 720}},     // rows 3 and 4 high by turns
      {{2, 12, 5}, {7, 11, 51, 37}},      // rows 2 and 3 high, a corner inside a row
      {{1, 233, 200}, {0, 0, 320, 233}},  // one row in seven two high
  };
  const kit::Screen s = noisy_screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.scale.sx << "x" << c.scale.down << "/" << c.scale.per << " rect " << c.rect.x
                 << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
    std::string out =
        "\x1b[" + std::to_string(c.rect.y + 1) + ";" + std::to_string(c.rect.x + 1) + "H";
    SixelEncoder enc;
    enc.encode(s.pixels(), s.palette(), c.scale, c.rect, out);
    // One-pixel cells, so the image starts exactly at the rectangle's corner.
    test::SixelWindow w(c.rect.x + c.rect.width, c.rect.y + c.rect.height + 6, 1, 1);
    ASSERT_TRUE(w.feed(out)) << w.error();
    for (int y = 0; y < c.rect.y + c.rect.height + 6; ++y) {
      for (int x = 0; x < c.rect.x + c.rect.width; ++x) {
        const bool inside = x >= c.rect.x && y >= c.rect.y && y < c.rect.y + c.rect.height;
        const auto got = w.at(x, y);
        if (!inside) {
          ASSERT_FALSE(got) << "painted outside at " << x << "," << y;
          continue;
        }
        const kit::Rgb6 want = s.palette()[static_cast<std::size_t>(
            s.get_pixel(c.scale.column_at(x), c.scale.row_at(y)))];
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
  enc.encode(s.pixels(), s.palette(), {3, 3}, {0, 0, 960, 600}, out);
  // One colour, 100 bands of one run each.
  EXPECT_LT(out.size(), 1200u);
}

struct GeometryCase {
  CellGeometry geometry;
  PixelScale scale;
};

const GeometryCase kGeometries[] = {
    {{40, 20, 8, 16}, {1, 6, 5}},      // small window
    {{40, 15, 8, 16}, {1, 111, 100}},  // 222 pixels high: the rows take them all
    {{100, 40, 6, 13}, {1, 6, 5}},     // xterm default font
    {{120, 50, 10, 20}, {3, 18, 5}},   // 1200 x 980 pixels, 980 less the free row
    {{200, 60, 9, 21}, {5, 6, 1}},     // 1800 x 1239 pixels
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
    EXPECT_LT(std::abs(right - left), 2 * g.cell_px_w);
  }
}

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
      const std::size_t first = rig.out.size();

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
        for (int cy = r.y; cy < r.y + r.h; cy += g.cell_px_h) {
          for (int cx = r.x; cx < r.x + r.w; cx += g.cell_px_w) {
            bool changed = false;
            for (int y = cy; y < cy + g.cell_px_h && !changed; ++y) {
              for (int x = cx; x < cx + g.cell_px_w && !changed; ++x) {
                const int dx = x - l.col * g.cell_px_w;
                const int dy = y - l.row * g.cell_px_h;
                if (dx < 0 || dy < 0 || dx >= l.width || dy >= l.height) continue;
                const int px = l.scale.column_at(dx);
                const int py = l.scale.row_at(dy);
                const auto i = static_cast<std::size_t>(py * kit::kScreenWidth + px);
                changed = before[i] != s.pixels()[i];
              }
            }
            EXPECT_TRUE(changed) << "cell at " << cx << "," << cy << " re-sent unchanged";
          }
        }
      }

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
  s.set_palette(test_palette(11));
  ASSERT_TRUE(rig.draw(s));
  ASSERT_EQ(rig.window.images().size(), 1u);
  EXPECT_EQ(rig.window.images()[0].w, rig.presenter.layout().width);
  EXPECT_EQ(rig.window.images()[0].h, rig.presenter.layout().height);
  EXPECT_TRUE(shows_screen(rig, s));
}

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
  out.clear();
  p.draw(s, out);
  test::SixelWindow w(g.cols, g.rows, g.cell_px_w, g.cell_px_h);
  ASSERT_TRUE(w.feed(out)) << w.error();
  EXPECT_TRUE(shows_screen(w, g, p.layout(), s));
}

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

TEST(SixelPresenter, KeepsWithinTheTerminalsImageLimit) {
  SixelPresenter p(640, 480);
  p.resize({200, 60, 9, 21});
  EXPECT_EQ(p.layout().scale, (PixelScale{2, 12, 5}));
}

}  // namespace
}  // namespace vorline::terminal
