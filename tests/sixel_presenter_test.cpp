#include "terminal/sixel_presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "support/sixel_decoder.h"
#include "terminal/pixel_scale.h"
#include "terminal/sixel_encoder.h"

namespace vorline::terminal {
namespace {

// A palette of distinct 6-bit colours, none of them the default one.
kit::Palette test_palette(int seed) {
  kit::Palette p{};
  for (int i = 0; i < 256; ++i) {
    p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>((i + seed) % 64),
                                      static_cast<std::uint8_t>((i * 7 + seed) % 64),
                                      static_cast<std::uint8_t>((i / 4 * 5 + seed) % 64)};
  }
  return p;
}

// A graphics screen of noise: every pixel a different-looking index.
void fill_noise(kit::Screen& s, std::uint32_t seed) {
  std::vector<std::uint8_t> row(kit::kScreenWidth);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (auto& v : row) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<std::uint8_t>(seed >> 24);
    }
    s.put_row(0, y, row);
  }
}

kit::Screen noisy_screen() {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  s.set_palette(test_palette(3));
  fill_noise(s, 7);
  s.set_colour(255);
  return s;
}

// Every window pixel shows the screen pixel under it, and nothing is painted elsewhere.
::testing::AssertionResult shows_screen(const test::SixelWindow& w, const CellGeometry& g,
                                        const SixelPresenter::Layout& l, const kit::Screen& s) {
  const int x0 = l.col * g.cell_px_w;
  const int y0 = l.row * g.cell_px_h;
  for (int y = 0; y < g.rows * g.cell_px_h; ++y) {
    for (int x = 0; x < g.cols * g.cell_px_w; ++x) {
      const auto got = w.at(x, y);
      const bool inside = x >= x0 && y >= y0 && x < x0 + l.width && y < y0 + l.height;
      if (!inside) {
        if (got) return ::testing::AssertionFailure() << "painted outside at " << x << "," << y;
        continue;
      }
      const int px = (x - x0) / l.scale.sx;
      const int py = (y - y0) / l.scale.sy;
      const kit::Rgb6 want = s.palette()[static_cast<std::size_t>(s.get_pixel(px, py))];
      if (!got || !(*got == want)) {
        return ::testing::AssertionFailure()
               << "window pixel " << x << "," << y << " (screen " << px << "," << py << ") wrong";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_pixel_scale(c.w, c.h), c.want) << c.w << " x " << c.h;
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
    SixelRect rect;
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
                                    << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h);
    std::string out =
        "\x1b[" + std::to_string(c.rect.y + 1) + ";" + std::to_string(c.rect.x + 1) + "H";
    SixelEncoder enc;
    enc.encode(s.pixels(), s.palette(), c.scale, c.rect, out);
    // One-pixel cells, so the image starts exactly at the rectangle's corner.
    test::SixelWindow w(c.rect.x + c.rect.w, c.rect.y + c.rect.h + 6, 1, 1);
    ASSERT_TRUE(w.feed(out)) << w.error();
    for (int y = 0; y < c.rect.y + c.rect.h + 6; ++y) {
      for (int x = 0; x < c.rect.x + c.rect.w; ++x) {
        const bool inside = x >= c.rect.x && y >= c.rect.y && y < c.rect.y + c.rect.h;
        const auto got = w.at(x, y);
        if (!inside) {
          ASSERT_FALSE(got) << "painted outside at " << x << "," << y;
          continue;
        }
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
  enc.encode(s.pixels(), s.palette(), {3, 3}, {0, 0, 960, 600}, out);
  // One colour, 100 bands of one run each.
  EXPECT_LT(out.size(), 1200u);
}

struct GeometryCase {
  CellGeometry geometry;
  PixelScale scale;
};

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
    SixelPresenter p;
    p.resize(g);
    EXPECT_EQ(p.layout().scale, c.scale);
    std::string out;
    p.draw(s, out);
    test::SixelWindow w(g.cols, g.rows, g.cell_px_w, g.cell_px_h);
    ASSERT_TRUE(w.feed(out)) << w.error();
    EXPECT_EQ(w.images().size(), 1u);
    EXPECT_FALSE(w.scrolled());
    EXPECT_TRUE(shows_screen(w, g, p.layout(), s));
    // Centred to the cell: the margins differ by less than a cell.
    const int left = p.layout().col * g.cell_px_w;
    const int right = g.cols * g.cell_px_w - left - p.layout().width;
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
      const std::int16_t bx = 100;
      const std::int16_t by = 60;
      s.draw_box_xor(bx, bx + 78, by, by + 47);
      SixelPresenter p;
      p.resize(g);
      std::string first;
      p.draw(s, first);
      test::SixelWindow w(g.cols, g.rows, g.cell_px_w, g.cell_px_h);
      ASSERT_TRUE(w.feed(first)) << w.error();

      const auto before = std::vector<std::uint8_t>(s.pixels().begin(), s.pixels().end());
      s.draw_box_xor(bx, bx + 78, by, by + 47);
      const auto nx = static_cast<std::int16_t>(bx + m.dx);
      const auto ny = static_cast<std::int16_t>(by + m.dy);
      s.draw_box_xor(nx, nx + 78, ny, ny + 47);
      std::string second;
      p.draw(s, second);
      ASSERT_TRUE(w.feed(second)) << w.error();
      EXPECT_TRUE(shows_screen(w, g, p.layout(), s));
      EXPECT_FALSE(w.scrolled());
      EXPECT_LT(second.size() * 5, first.size());

      // Every cell of every image sent holds a picture pixel that changed.
      const auto& l = p.layout();
      ASSERT_FALSE(w.images().empty());
      for (const auto& r : w.images()) {
        for (int cy = r.y; cy < r.y + r.h; cy += g.cell_px_h) {
          for (int cx = r.x; cx < r.x + r.w; cx += g.cell_px_w) {
            bool changed = false;
            for (int y = cy; y < cy + g.cell_px_h && !changed; ++y) {
              for (int x = cx; x < cx + g.cell_px_w && !changed; ++x) {
                const int px = (x - l.col * g.cell_px_w) / l.scale.sx;
                const int py = (y - l.row * g.cell_px_h) / l.scale.sy;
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

      std::string third;
      p.draw(s, third);
      EXPECT_EQ(third, "") << "nothing changed, nothing sent";
    }
  }
}

TEST(SixelPresenter, PaletteChangeRedrawsTheWholeScreen) {
  const CellGeometry g{120, 50, 10, 20};
  kit::Screen s = noisy_screen();
  SixelPresenter p;
  p.resize(g);
  std::string out;
  p.draw(s, out);
  test::SixelWindow w(g.cols, g.rows, g.cell_px_w, g.cell_px_h);
  ASSERT_TRUE(w.feed(out)) << w.error();
  s.set_palette(test_palette(11));
  out.clear();
  p.draw(s, out);
  ASSERT_TRUE(w.feed(out)) << w.error();
  ASSERT_EQ(w.images().size(), 1u);
  EXPECT_EQ(w.images()[0].w, p.layout().width);
  EXPECT_EQ(w.images()[0].h, p.layout().height);
  EXPECT_TRUE(shows_screen(w, g, p.layout(), s));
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
  EXPECT_EQ(p.layout().scale, (PixelScale{2, 2}));
}

}  // namespace
}  // namespace vorline::terminal
