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
  return test::window_shows_screen(w, g, {l.left, l.top, l.width, l.height}, l.scale, s,
                                   [](kit::Rgb6 c) { return c; });
}

::testing::AssertionResult shows_screen(const Rig& rig, const kit::Screen& s) {
  return shows_screen(rig.window, rig.geometry, rig.presenter.layout(), s);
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
    const int left = l.left;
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
                const int dx = x - l.left;
                const int dy = y - l.top;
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

// The box walked as capture mode moves it, a few pixels each way: after every move the
// window shows the screen, whatever colours the picture's palette holds twice.
TEST(SixelPresenter, AfterEveryMoveTheWindowShowsTheScreen) {
  struct Step {
    int dx, dy;
  };
  const Step walk[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const CellGeometry geometries[] = {{160, 50, 10, 20}, {100, 40, 6, 13}};
  for (const test::NamedScreen& pic : test::colour_pictures()) {
    for (const CellGeometry& g : geometries) {
      SCOPED_TRACE(testing::Message() << pic.name << ", " << g.cols << "x" << g.rows << " cells of "
                                      << g.cell_px_w << "x" << g.cell_px_h);
      kit::Screen s = pic.screen;
      int x = 120;
      int y = 70;
      box(s, x, y);
      Rig rig(g);
      ASSERT_TRUE(rig.draw(s));
      for (const Step& st : walk) {
        for (int i = 0; i < 3; ++i) {
          SCOPED_TRACE(testing::Message()
                       << "box at " << x << "," << y << " moved " << st.dx << "," << st.dy);
          box(s, x, y);
          x += st.dx;
          y += st.dy;
          box(s, x, y);
          ASSERT_TRUE(rig.draw(s));
          ASSERT_TRUE(shows_screen(rig, s));
          EXPECT_FALSE(rig.window.scrolled());
        }
      }
    }
  }
}

// Each way of sending a move, on the terminals it is meant for: the changed pixels alone
// where the terminal keeps what older images showed under a newer one's unset pixels (in an
// image that ends on cell edges), whole cells also where it takes that away. The box moves
// one pixel in each direction from the middle and from two corners, on pictures with equal
// palette entries too, in windows whose cells are not whole bands high and one whose picture
// ends two pixels above the last row; and both ways at once.
TEST(SixelPresenter, EveryOnePixelMoveShowsTheScreenAndPaintsOnlyWhatItMust) {
  using Under = test::SixelWindow::Under;
  struct Terminal {
    const char* name;
    SixelPieces pieces;
    Under under;
  };
  const Terminal terminals[] = {
      {"changed pixels over kept images", SixelPieces::kChangedPixels, Under::kKept},
      {"whole cells over kept images", SixelPieces::kWholeCells, Under::kKept},
      {"whole cells over cells taken away", SixelPieces::kWholeCells, Under::kCellsTakenAway},
  };
  struct Step {
    int dx, dy;
  };
  struct Walk {
    int x, y;  // where the box starts
    Step steps[6];
  };
  // Each walk ends with a step both ways at once, as two arrows held together make it.
  const Walk walks[] = {
      {120, 70, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, -1}}},
      {0, 0, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, -1}}},
      {kit::kScreenWidth - 79,
       kit::kScreenHeight - 48,
       {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, 1}}},
  };
  const CellGeometry geometries[] = {{80, 30, 10, 20}, {100, 40, 6, 13}, {40, 15, 8, 16}};
  std::vector<std::uint8_t> before(kit::kScreenWidth * kit::kScreenHeight);
  std::vector<std::uint8_t> after(before.size());
  for (const Terminal& t : terminals) {
    for (const test::NamedScreen& pic : test::colour_pictures()) {
      for (const CellGeometry& g : geometries) {
        for (const Walk& walk : walks) {
          SCOPED_TRACE(testing::Message()
                       << t.name << ", " << pic.name << ", " << g.cols << "x" << g.rows
                       << " cells of " << g.cell_px_w << "x" << g.cell_px_h);
          kit::Screen s = pic.screen;
          int x = walk.x;
          int y = walk.y;
          box(s, x, y);
          Rig rig(g, SixelPresenter(0, 0, t.pieces),
                  test::SixelWindow(g.cols, g.rows, g.cell_px_w, g.cell_px_h, t.under));
          ASSERT_TRUE(rig.draw(s));
          for (const Step& st : walk.steps) {
            SCOPED_TRACE(testing::Message()
                         << "box at " << x << "," << y << " moved " << st.dx << "," << st.dy);
            show_outlines_in_palette(s, before);
            box(s, x, y);
            x += st.dx;
            y += st.dy;
            box(s, x, y);
            show_outlines_in_palette(s, after);
            ASSERT_TRUE(rig.draw(s));
            ASSERT_TRUE(shows_screen(rig, s));
            EXPECT_FALSE(rig.window.scrolled());
            if (t.pieces != SixelPieces::kChangedPixels) {
              continue;
            }
            ASSERT_EQ(rig.window.images().size(), 1u);
            // On cell edges all round: foot loses what older images showed under an image
            // that ends inside a cell.
            const test::SixelWindow::Rect& r = rig.window.images()[0];
            EXPECT_EQ((r.x + r.w) % g.cell_px_w, 0);
            EXPECT_EQ((r.y + r.h) % g.cell_px_h, 0);
            const auto& l = rig.presenter.layout();
            for (int wy = l.top; wy < l.top + l.height; ++wy) {
              for (int wx = l.left; wx < l.left + l.width; ++wx) {
                const auto i =
                    static_cast<std::size_t>(l.scale.row_at(wy - l.top) * kit::kScreenWidth +
                                             l.scale.column_at(wx - l.left));
                ASSERT_EQ(rig.window.painted(wx, wy), before[i] != after[i])
                    << "window pixel " << wx << "," << wy;
              }
            }
          }
        }
      }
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
