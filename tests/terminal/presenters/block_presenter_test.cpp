#include "terminal/presenters/block_presenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit/palette.h"
#include "kit/screen.h"
#include "support/ansi_grid.h"
#include "support/test_screens.h"
#include "support/tmux_window.h"
#include "terminal/colour/linear_light.h"
#include "terminal/geometry/outline.h"

namespace vorline::terminal {
namespace {

using Colour = BlockPresenter::Colour;
constexpr int kW = kit::kScreenWidth;
constexpr int kH = kit::kScreenHeight;

Colour rgb(const kit::Rgb6& c) {
  return static_cast<Colour>(kit::widen6(c.r)) << 16 | static_cast<Colour>(kit::widen6(c.g)) << 8 |
         kit::widen6(c.b);
}

kit::Screen flat_screen(std::uint8_t index) {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  const std::vector<std::uint8_t> row(kW, index);
  for (int y = 0; y < kH; ++y) s.put_row(0, y, row);
  return s;
}

// Random indices in a random palette: every sub-pixel differs from its neighbours.
kit::Screen noisy_screen(unsigned seed) {
  std::mt19937 rng(seed);
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  kit::Palette pal{};
  for (auto& c : pal) {
    c = {static_cast<std::uint8_t>(rng() % 64), static_cast<std::uint8_t>(rng() % 64),
         static_cast<std::uint8_t>(rng() % 64)};
  }
  s.set_palette(pal);
  std::vector<std::uint8_t> row(kW);
  for (int y = 0; y < kH; ++y) {
    for (auto& p : row) p = static_cast<std::uint8_t>(rng());
    s.put_row(0, y, row);
  }
  return s;
}

using test::box;

// The colours the parsed output shows, in the layout of BlockPresenter::shown().
std::vector<Colour> seen(const test::AnsiGrid& grid) {
  std::vector<Colour> out(static_cast<std::size_t>(grid.cols()) * 2 *
                          static_cast<std::size_t>(grid.rows()));
  const auto cols = static_cast<std::size_t>(grid.cols());
  for (int r = 0; r < grid.rows(); ++r) {
    for (int c = 0; c < grid.cols(); ++c) {
      const test::AnsiCell& cell = grid.at(c, r);
      const auto top = cell.top();
      const auto bottom = cell.bottom();
      // A cell not showing blocks in colour reads as an impossible colour.
      const auto value = [](const std::optional<test::AnsiColour>& v) {
        return v && *v ? **v : 0xFF000000u;
      };
      out[2 * static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c)] = value(top);
      out[(2 * static_cast<std::size_t>(r) + 1) * cols + static_cast<std::size_t>(c)] =
          value(bottom);
    }
  }
  return out;
}

// Presenter and terminal side by side: every draw's bytes go into the parsed grid.
struct Rig {
  explicit Rig(CellGeometry g, ColourDepth d = ColourDepth::kDirect, bool console = false)
      : presenter(g, d, console), grid(g.cols, g.rows, console), depth(d) {}
  std::string draw(const kit::Screen& s) {
    std::string out;
    presenter.draw(s, out);
    grid.feed(out);
    return out;
  }
  Colour at(int sub_x, int sub_y) const {
    return presenter.shown()[static_cast<std::size_t>(sub_y) *
                                 static_cast<std::size_t>(presenter.geometry().cols) +
                             static_cast<std::size_t>(sub_x)];
  }
  // What the presenter means to show, as colours: at 256 and 16 colours it keeps indices.
  std::vector<Colour> shown_colours() const {
    std::vector<Colour> out = presenter.shown();
    if (depth != ColourDepth::kDirect) {
      for (Colour& c : out) c = test::palette_colour(static_cast<int>(c));
    }
    return out;
  }
  BlockPresenter presenter;
  test::AnsiGrid grid;
  ColourDepth depth;
};

const ColourDepth kDepths[] = {ColourDepth::kDirect, ColourDepth::k256, ColourDepth::k16};

// Every way a terminal shows colours: each depth, and 16 colours on the Linux console.
struct ColourWay {
  const char* name;
  ColourDepth depth;
  bool console;
};
const ColourWay kColourWays[] = {{"24bit", ColourDepth::kDirect, false},
                                 {"256", ColourDepth::k256, false},
                                 {"16", ColourDepth::k16, false},
                                 {"16 on the Linux console", ColourDepth::k16, true}};

const CellGeometry kWindows[] = {
    {80, 24, 0, 0}, {200, 60, 0, 0}, {80, 24, 8, 19}, {123, 37, 9, 21}, {10, 5, 0, 0}, {1, 1, 0, 0},
};

// Whatever is drawn, the bytes bring the terminal to exactly the intended picture, draw
// after draw, with nothing the terminal would not understand.
TEST(BlockPresenter, BytesShowWhatItMeansToShowAcrossDraws) {
  for (const ColourWay& way : kColourWays)
    for (const CellGeometry& g : kWindows) {
      SCOPED_TRACE(testing::Message() << g.cols << "x" << g.rows << " in " << way.name);
      Rig rig(g, way.depth, way.console);
      kit::Screen s = noisy_screen(7);
      box(s, 0, 0);
      rig.draw(s);
      ASSERT_EQ(seen(rig.grid), rig.shown_colours());
      std::mt19937 rng(3);
      int x = 0, y = 0;
      for (int step = 0; step < 60; ++step) {
        box(s, x, y);
        x = std::clamp(x + static_cast<int>(rng() % 3) - 1, 0, 240);
        y = std::clamp(y + static_cast<int>(rng() % 3) - 1, 0, 152);
        box(s, x, y);
        if (step % 20 == 19) {
          kit::Palette pal = s.palette();
          pal[rng() % 256] = {63, 0, 63};
          s.set_palette(pal);
        }
        rig.draw(s);
        ASSERT_EQ(seen(rig.grid), rig.shown_colours()) << "step " << step;
      }
      EXPECT_TRUE(rig.grid.unknown().empty()) << rig.grid.unknown().front();
    }
}

// Without UTF-8 every cell is a space on its colour (no byte above 0x7f, which in an 8-bit
// character set would be a control), one picture row a cell row: half as many rows as the
// half blocks give, and box moves still send only what changed.
TEST(BlockPresenter, WithoutUtf8EachCellIsASpaceOnItsColour) {
  const CellGeometry windows[] = {{80, 24, 0, 0}, {123, 37, 9, 21}, {10, 5, 0, 0}};
  for (const ColourWay& way : kColourWays)
    for (const CellGeometry& g : windows) {
      SCOPED_TRACE(testing::Message() << g.cols << "x" << g.rows << " in " << way.name);
      BlockPresenter p(g, way.depth, way.console, false);
      const BlockPresenter halves(g, way.depth, way.console);
      EXPECT_LE(std::abs(2 * p.picture_rect().height - halves.picture_rect().height), 2);
      test::AnsiGrid grid(g.cols, g.rows, way.console);
      kit::Screen s = noisy_screen(5);
      box(s, 20, 20);
      for (int step = 0; step < 4; ++step) {
        std::string out;
        p.draw(s, out);
        for (const char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "step " << step;
        grid.feed(out);
        ASSERT_EQ(p.shown().size(), static_cast<std::size_t>(g.cols * g.rows));
        for (int r = 0; r < g.rows; ++r) {
          for (int c = 0; c < g.cols; ++c) {
            Colour want = p.shown()[static_cast<std::size_t>(r * g.cols + c)];
            if (way.depth != ColourDepth::kDirect) {
              // The console's bright backgrounds are its normal ones.
              want = test::palette_colour(
                  static_cast<int>(way.console && want >= 8 && want < 16 ? want - 8 : want));
            }
            const test::AnsiCell& cell = grid.at(c, r);
            EXPECT_EQ(cell.glyph, U' ');
            ASSERT_TRUE(cell.top() && *cell.top() && cell.bottom() && *cell.bottom());
            EXPECT_EQ(**cell.top(), want) << c << "," << r;
            EXPECT_EQ(**cell.bottom(), want) << c << "," << r;
          }
        }
        if (step > 0) {
          EXPECT_LT(out.size(), static_cast<std::size_t>(g.cols * g.rows)) << "a move sent all";
        }
        box(s, 20 + step, 20);
        box(s, 21 + step, 20);
      }
      EXPECT_TRUE(grid.unknown().empty()) << grid.unknown().front();
    }
}

// A terminal that draws the block elements from its font (st): the lower half and full
// block leave the cell's last pixel rows in the background colour, which showed as thin
// lines. Every cell is then an upper half block or a space, and the picture is the same.
TEST(BlockPresenter, ForFontBlockGlyphsOnlyUpperHalvesAndSpaces) {
  constexpr std::string_view kLowerHalf = "\xE2\x96\x84";
  constexpr std::string_view kFullBlock = "\xE2\x96\x88";
  bool any_glyph_sends_others = false;
  for (const bool upper_halves_only : {false, true}) {
    for (const ColourDepth depth : {ColourDepth::kDirect, ColourDepth::k256}) {
      SCOPED_TRACE(testing::Message() << (upper_halves_only ? "upper halves only" : "any glyph")
                                      << " at depth " << static_cast<int>(depth));
      const CellGeometry g{123, 37, 0, 0};
      BlockPresenter presenter(g, depth, false, true, upper_halves_only);
      test::AnsiGrid grid(g.cols, g.rows);
      kit::Screen s = noisy_screen(5);
      std::string sent;
      for (int x = 0; x < 12; ++x) {
        box(s, x, x);
        std::string out;
        presenter.draw(s, out);
        grid.feed(out);
        sent += out;
        box(s, x, x);
      }
      std::vector<Colour> want = presenter.shown();
      if (depth != ColourDepth::kDirect) {
        for (Colour& c : want) c = test::palette_colour(static_cast<int>(c));
      }
      EXPECT_EQ(seen(grid), want);
      const bool others =
          sent.find(kLowerHalf) != std::string::npos || sent.find(kFullBlock) != std::string::npos;
      if (upper_halves_only) {
        EXPECT_FALSE(others) << "a lower half or full block was sent";
      }
      any_glyph_sends_others = any_glyph_sends_others || (!upper_halves_only && others);
    }
  }
  // Where any glyph will do, the cheapest spellings include them: the case above is real.
  EXPECT_TRUE(any_glyph_sends_others);
}

// The picture shows each index in its palette colour, widened from 6 bits, and the window
// is black around it.
TEST(BlockPresenter, ShowsIndicesThroughThePaletteWithBlackAround) {
  struct Case {
    std::uint8_t index;
    kit::Rgb6 colour;
  };
  const Case cases[] = {{0, {63, 63, 63}}, {17, {63, 32, 1}}, {200, {0, 0, 63}}, {255, {5, 6, 7}}};
  for (const Case& c : cases) {
    for (const CellGeometry& g : {CellGeometry{80, 24, 0, 0}, CellGeometry{400, 120, 0, 0}}) {
      SCOPED_TRACE(testing::Message() << int{c.index} << " at " << g.cols << "x" << g.rows);
      kit::Screen s = flat_screen(c.index);
      kit::Palette pal = kit::default_palette();
      pal[c.index] = c.colour;
      s.set_palette(pal);
      Rig rig(g);
      rig.draw(s);
      const kit::Rect fit = rig.presenter.picture_rect();
      const std::vector<Colour> shown = seen(rig.grid);
      for (int y = 0; y < 2 * g.rows; ++y) {
        for (int x = 0; x < g.cols; ++x) {
          const bool inside =
              x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height;
          ASSERT_EQ(shown[static_cast<std::size_t>(y * g.cols + x)], inside ? rgb(c.colour) : 0u)
              << "sub-pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST(BlockPresenter, PaletteChangeAloneShowsUp) {
  kit::Screen s = flat_screen(9);
  Rig rig({80, 24, 0, 0});
  rig.draw(s);
  kit::Palette pal = s.palette();
  pal[9] = {10, 20, 30};
  s.set_palette(pal);
  EXPECT_FALSE(rig.draw(s).empty());
  const kit::Rect fit = rig.presenter.picture_rect();
  EXPECT_EQ(seen(rig.grid)[static_cast<std::size_t>(fit.y * 80 + fit.x + 5)], rgb({10, 20, 30}));
}

// Only what changed is sent: nothing for the same screen, and for a box moved by a pixel
// only cells next to its old or new frame.
TEST(BlockPresenter, SendsOnlyCellsThatChanged) {
  for (const ColourWay& way : kColourWays)
    for (const CellGeometry& g :
         {CellGeometry{80, 24, 0, 0}, CellGeometry{200, 60, 0, 0}, CellGeometry{400, 120, 0, 0}}) {
      SCOPED_TRACE(testing::Message() << g.cols << "x" << g.rows << " in " << way.name);
      kit::Screen s = noisy_screen(11);
      box(s, 100, 60);
      Rig rig(g, way.depth, way.console);
      rig.draw(s);
      EXPECT_EQ(rig.draw(s), "");

      const std::vector<Colour> before = rig.presenter.shown();
      const long printed = rig.grid.printed();
      box(s, 100, 60);
      box(s, 101, 61);
      const std::string bytes = rig.draw(s);
      const std::vector<Colour> after = rig.presenter.shown();
      // The cells any frame between x 100 and 180, y 60 and 108 can touch, one cell of slack.
      const kit::Rect fit = rig.presenter.picture_rect();
      const auto cell_x = [&](int px) { return fit.x + px * fit.width / kW; };
      const auto cell_y = [&](int py) { return (fit.y + py * fit.height / kH) / 2; };
      const int x0 = cell_x(100) - 1, x1 = cell_x(180) + 1;
      const int y0 = cell_y(60) - 1, y1 = cell_y(109) + 1;
      int changed = 0;
      for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
          const auto top = static_cast<std::size_t>(2 * r * g.cols + c);
          const auto bottom = top + static_cast<std::size_t>(g.cols);
          if (before[top] == after[top] && before[bottom] == after[bottom]) continue;
          ++changed;
          EXPECT_TRUE(c >= x0 && c <= x1 && r >= y0 && r <= y1) << "cell " << c << "," << r;
        }
      }
      EXPECT_GT(changed, 0);
      // Every cell sent is a changed one.
      EXPECT_EQ(rig.grid.printed() - printed, changed);
      EXPECT_EQ(seen(rig.grid), rig.shown_colours());
    }
}

// The linear light of a colour and its CIE lightness L* (0 black .. 100 white).
struct Light {
  double r, g, b;
};
Light light_of(Colour c) {
  const auto& t = linear_of_8bit();
  return {t[c >> 16], t[(c >> 8) & 0xFF], t[c & 0xFF]};
}
double lightness(double y) { return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y; }
double lightness(Colour c) {
  const Light l = light_of(c);
  return lightness(0.2126 * l.r + 0.7152 * l.g + 0.0722 * l.b);
}

// The test card's grey ramp, black to white from left to right, over the whole screen.
kit::Screen grey_ramp() {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  kit::Palette pal{};
  for (std::size_t i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i / 4);
    pal[i] = {v, v, v};
  }
  s.set_palette(pal);
  std::vector<std::uint8_t> row(kW);
  for (int x = 0; x < kW; ++x)
    row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x * 255 / (kW - 1));
  for (int y = 0; y < kH; ++y) s.put_row(0, y, row);
  return s;
}

// The same screen in 24-bit and in 256 colours: each sub-pixel shows the one of the cube
// and the grey ramp nearest in linear light to its 24-bit colour, with 256-colour SGRs only,
// and the grey ramp keeps its order in at least 20 greys.
TEST(BlockPresenter, In256ColoursEachSubPixelIsTheNearestIndex) {
  const auto distance2 = [](Colour a, Colour b) {
    const Light x = light_of(a), y = light_of(b);
    return (x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b);
  };
  const CellGeometry g{120, 40, 0, 0};
  for (const kit::Screen& s : {grey_ramp(), noisy_screen(4)}) {
    Rig direct(g);
    Rig indexed(g, ColourDepth::k256);
    direct.draw(s);
    indexed.draw(s);
    EXPECT_EQ(indexed.grid.colour_forms(), test::AnsiGrid::kIndexedForm);
    const std::vector<Colour> want = seen(direct.grid);
    const std::vector<Colour> got = seen(indexed.grid);
    for (std::size_t k = 0; k < want.size(); ++k) {
      double best = 1e9;
      for (int i = 16; i < 256; ++i)
        best = std::min(best, distance2(want[k], test::palette_colour(i)));
      ASSERT_LE(distance2(want[k], got[k]), best + 1e-6)
          << "sub-pixel " << k << ": " << std::hex << want[k] << " shown as " << got[k];
    }
  }
  Rig rig(g, ColourDepth::k256);
  rig.draw(grey_ramp());
  const kit::Rect fit = rig.presenter.picture_rect();
  const std::vector<Colour> shown = seen(rig.grid);
  std::set<Colour> greys;
  Colour last = 0;
  for (int x = fit.x; x < fit.x + fit.width; ++x) {
    const Colour c = shown[static_cast<std::size_t>((fit.y + fit.height / 2) * g.cols + x)];
    EXPECT_EQ(c >> 16, c & 0xFF) << "not grey at " << x;
    EXPECT_GE(c & 0xFF, last & 0xFF) << "darker at " << x;
    last = c;
    greys.insert(c);
  }
  EXPECT_GE(greys.size(), 20u);
}

// In 16 colours the grey ramp is shown in the four greys, dithered: every 4 x 4 tile of
// sub-pixels is as light as the 24-bit picture there to within a few steps of lightness,
// the tiles rise from left to right in many more steps than four, and only 30-37/40-47 and
// 90-97/100-107 are sent.
TEST(BlockPresenter, In16ColoursGreysKeepTheirGradientByDithering) {
  for (const bool console : {false, true}) {
    SCOPED_TRACE(console ? "on the Linux console" : "");
    const CellGeometry g{160, 50, 0, 0};
    const kit::Screen s = grey_ramp();
    Rig direct(g);
    Rig indexed(g, ColourDepth::k16, console);
    direct.draw(s);
    indexed.draw(s);
    EXPECT_EQ(indexed.grid.colour_forms(), test::AnsiGrid::kBasicForm);
    const std::vector<Colour> want = seen(direct.grid);
    const std::vector<Colour> got = seen(indexed.grid);
    const kit::Rect fit = indexed.presenter.picture_rect();
    std::set<Colour> greys;
    std::set<long> tile_levels;
    double first = -1, last = -1;
    int mixed = 0;
    for (int ty = fit.y; ty + 4 <= fit.y + fit.height; ty += 4) {
      for (int tx = fit.x; tx + 4 <= fit.x + fit.width; tx += 4) {
        double sum_got = 0, sum_want = 0;
        std::set<Colour> in_tile;
        for (int y = ty; y < ty + 4; ++y) {
          for (int x = tx; x < tx + 4; ++x) {
            const auto k = static_cast<std::size_t>(y * g.cols + x);
            sum_got += light_of(got[k]).g / 16;
            sum_want += light_of(want[k]).g / 16;
            in_tile.insert(got[k]);
            greys.insert(got[k]);
          }
        }
        mixed += in_tile.size() > 1 ? 1 : 0;
        ASSERT_NEAR(lightness(sum_got), lightness(sum_want), 4.0) << "tile at " << tx << "," << ty;
        if (ty == fit.y) {
          tile_levels.insert(std::lround(lightness(sum_got)));
          if (first < 0) first = sum_got;
          last = sum_got;
        }
      }
    }
    EXPECT_EQ(greys, (std::set<Colour>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}));
    EXPECT_GT(mixed, 0);
    EXPECT_GE(tile_levels.size(), 12u);
    EXPECT_LT(first, last);
  }
}

// In 256 and 16 colours the box outline stands out from the picture under it and from the
// black margin, also where the exclusive-or colour is next to the picture's own and fewer
// colours would merge the two.
TEST(BlockPresenter, OutlineStandsOutInFewerColours) {
  struct Case {
    const char* what;
    kit::Rgb6 under;
    kit::Rgb6 inverse;  // the colour of the exclusive-or of the index under the box
  };
  const Case cases[] = {
      {"dark grey, inverse black", {10, 10, 10}, {0, 0, 0}},
      {"light grey, inverse white", {50, 50, 50}, {63, 63, 63}},
      {"mid grey, inverse a step lighter", {32, 32, 32}, {34, 34, 34}},
      {"blue, inverse dark blue", {0, 0, 40}, {0, 0, 30}},
  };
  const CellGeometry g{80, 24, 0, 0};
  for (const ColourDepth depth : {ColourDepth::k256, ColourDepth::k16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " in " << colour_depth_name(depth));
      kit::Screen s = flat_screen(0x35);
      kit::Palette pal = kit::default_palette();
      pal[0x35] = c.under;
      pal[0x35 ^ 0xFF] = c.inverse;
      s.set_palette(pal);
      Rig plain(g, depth);
      plain.draw(s);
      box(s, 100, 60);
      Rig boxed(g, depth);
      boxed.draw(s);
      const std::vector<Colour> before = seen(plain.grid);
      const std::vector<Colour> after = seen(boxed.grid);
      int outline = 0;
      double weakest = 100;
      for (std::size_t k = 0; k < after.size(); ++k) {
        if (before[k] == after[k]) continue;
        ++outline;
        const double l = lightness(after[k]);
        weakest = std::min({weakest, std::abs(l - lightness(rgb(c.under))), l});
      }
      // The whole frame: its four sides as they come out at this scale, corners shared.
      const kit::Rect fit = boxed.presenter.picture_rect();
      const double sides = 2.0 * (79.0 * fit.width / kW + 48.0 * fit.height / kH);
      EXPECT_GE(outline, sides - 4.0);
      EXPECT_GE(weakest, terminal::kLeastOutlineContrast);
    }
  }
}

// After a resize, or after leaving, the next draw clears the window and draws every cell.
TEST(BlockPresenter, ResizeAndLeaveRepaintEverything) {
  kit::Screen s = noisy_screen(5);
  box(s, 20, 30);
  BlockPresenter presenter({80, 24, 0, 0});
  std::string out;
  presenter.draw(s, out);
  out.clear();

  const CellGeometry windows[] = {{80, 24, 0, 0}, {100, 30, 0, 0}, {60, 20, 8, 19}};
  for (const CellGeometry& g : windows) {
    SCOPED_TRACE(testing::Message() << g.cols << "x" << g.rows);
    presenter.resize(g);
    std::string bytes;
    presenter.draw(s, bytes);
    test::AnsiGrid grid(g.cols, g.rows);
    grid.feed(bytes);
    EXPECT_EQ(grid.erases(), 1);
    EXPECT_EQ(grid.printed(), long{g.cols} * g.rows);
    EXPECT_EQ(seen(grid), presenter.shown());
  }

  std::string left;
  presenter.leave(left);
  EXPECT_EQ(left, "\x1b[0m");
  EXPECT_TRUE(presenter.shown().empty());
  std::string again;
  presenter.draw(s, again);
  test::AnsiGrid grid(60, 20);
  grid.feed(again);
  EXPECT_EQ(grid.printed(), 60 * 20);
  EXPECT_EQ(grid.fg(), std::nullopt);  // a draw ends with the colours reset
}

// At a fifth of the screen's size the one-pixel outline still shows, one sub-pixel thick,
// in the outline's colour over the picture, and the picture inside and outside it keeps its
// own colour: the outline is taken out before shrinking.
TEST(BlockPresenter, OutlineStaysVisibleAtSmallScale) {
  struct Case {
    CellGeometry window;
    int x, y;
  };
  const Case cases[] = {{{80, 24, 0, 0}, 0, 0},   {{80, 24, 0, 0}, 240, 152},
                        {{80, 24, 0, 0}, 97, 33}, {{40, 12, 0, 0}, 120, 70},
                        {{80, 24, 8, 19}, 50, 5}, {{200, 60, 0, 0}, 13, 101}};
  const Colour base = rgb({10, 40, 20});
  const Colour inverse = terminal::outline_colour(base);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.window.cols << "x" << c.window.rows << " box at " << c.x << "," << c.y);
    kit::Screen s = flat_screen(0x35);
    kit::Palette pal = kit::default_palette();
    pal[0x35] = {10, 40, 20};
    pal[0x35 ^ 0xFF] = {50, 0, 60};
    s.set_palette(pal);
    box(s, c.x, c.y);
    Rig rig(c.window);
    rig.draw(s);
    const std::vector<Colour> shown = seen(rig.grid);
    const kit::Rect fit = rig.presenter.picture_rect();
    // The sub-pixels of the outline form one rectangle frame: find its bounds.
    int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
    for (int y = fit.y; y < fit.y + fit.height; ++y) {
      for (int x = fit.x; x < fit.x + fit.width; ++x) {
        const Colour v = shown[static_cast<std::size_t>(y * c.window.cols + x)];
        ASSERT_TRUE(v == base || v == inverse) << x << "," << y << " shows " << std::hex << v;
        if (v == inverse) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      }
    }
    ASSERT_GE(x1, 0) << "no outline shown";
    // Where the box should be, to within a sub-pixel.
    const double sx = static_cast<double>(fit.width) / kW;
    const double sy = static_cast<double>(fit.height) / kH;
    EXPECT_NEAR(x0 - fit.x, c.x * sx, 1.0);
    EXPECT_NEAR(x1 + 1 - fit.x, (c.x + 79) * sx, 1.0);
    EXPECT_NEAR(y0 - fit.y, c.y * sy, 1.0);
    EXPECT_NEAR(y1 + 1 - fit.y, (c.y + 48) * sy, 1.0);
    // Its four sides are complete; inside it is the picture.
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const bool side = x == x0 || x == x1 || y == y0 || y == y1;
        const bool inner = x > x0 + 1 && x < x1 - 1 && y > y0 + 1 && y < y1 - 1;
        const Colour v = shown[static_cast<std::size_t>(y * c.window.cols + x)];
        if (side) {
          EXPECT_EQ(v, inverse) << x << "," << y;
        }
        if (inner) {
          EXPECT_EQ(v, base) << x << "," << y;
        }
      }
    }
  }
}

// Where each screen pixel is a whole block of sub-pixels, the window shows the screen
// exactly, outlines, clipped outlines and all.
TEST(BlockPresenter, WholeScalesShowTheScreenExactly) {
  struct Case {
    CellGeometry window;  // 5 x 12 pixel cells make 5 x 6 sub-pixels: a 1:1.2 pixel is 1 x 1
    int scale;
  };
  const Case cases[] = {{{320, 100, 5, 12}, 1}, {{640, 200, 5, 12}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale);
    kit::Screen s = noisy_screen(21);
    box(s, 37, 91);
    s.set_color(0x0F);
    s.draw_box_xor(300, 378, -10, 37);  // off the right and top edges
    s.draw_box_xor(5, 5, 150, 160);     // a vertical line
    Rig rig(c.window);
    rig.draw(s);
    const kit::Rect fit = rig.presenter.picture_rect();
    ASSERT_EQ(fit.width, kW * c.scale);
    ASSERT_EQ(fit.height, kH * c.scale);
    const std::vector<Colour> shown = seen(rig.grid);
    // The picture under the outlines, and where the outlines are.
    std::vector<std::uint8_t> base(kW * kH);
    terminal::remove_outlines(s, base);
    std::vector<bool> ring(kW * kH);
    for (const kit::Outline& o : s.outlines()) {
      terminal::for_each_outline_pixel(
          o, [&](int x, int y) { ring[static_cast<std::size_t>(y * kW + x)] = true; });
    }
    for (int y = 0; y < fit.height; ++y) {
      for (int x = 0; x < fit.width; ++x) {
        const auto at = static_cast<std::size_t>((y / c.scale) * kW + x / c.scale);
        const Colour picture = rgb(s.palette()[base[at]]);
        const Colour want = ring[at] ? terminal::outline_colour(picture) : picture;
        ASSERT_EQ(shown[static_cast<std::size_t>((fit.y + y) * c.window.cols + fit.x + x)], want)
            << x << "," << y;
      }
    }
  }
}

TEST(BlockPresenter, EmptyWindowSendsNothing) {
  kit::Screen s = noisy_screen(1);
  for (const CellGeometry& g :
       {CellGeometry{0, 0, 0, 0}, CellGeometry{0, 24, 0, 0}, CellGeometry{80, -1, 0, 0}}) {
    BlockPresenter presenter(g);
    std::string out;
    presenter.draw(s, out);
    EXPECT_EQ(out, "");
  }
}

// ---- Through a real terminal emulator ----------------------------------------------------

// tmux is a terminal emulator of its own: after a full frame and a walk of box moves with a
// palette change on the way, its cells hold exactly what the presenter meant to show.
TEST(BlockPresenter, TmuxEndsUpShowingThePicture) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  for (const ColourDepth depth : kDepths) {
    for (const CellGeometry& g : {CellGeometry{80, 24, 0, 0}, CellGeometry{200, 60, 0, 0}}) {
      SCOPED_TRACE(testing::Message()
                   << g.cols << "x" << g.rows << " in " << colour_depth_name(depth));
      kit::Screen s = noisy_screen(99);
      int x = 30, y = 40;
      box(s, x, y);
      Rig rig(g, depth);
      BlockPresenter& presenter = rig.presenter;
      std::string bytes;
      presenter.draw(s, bytes);
      for (int step = 0; step < 24; ++step) {
        box(s, x, y);
        x += step % 3 == 0 ? 1 : 0;
        y += step % 2 == 0 ? 1 : 0;
        box(s, x, y);
        if (step == 10) {
          kit::Palette pal = s.palette();
          pal[7] = {63, 63, 0};
          s.set_palette(pal);
        }
        presenter.draw(s, bytes);
      }
      const auto lines = test::show_in_tmux(bytes, g.cols, g.rows);
      ASSERT_TRUE(lines.has_value()) << "tmux did not show the frame";
      ASSERT_EQ(lines->size(), static_cast<std::size_t>(g.rows));
      test::AnsiGrid grid(g.cols, g.rows);
      for (int r = 0; r < g.rows; ++r) {
        grid.feed("\x1b[" + std::to_string(r + 1) + "H" + (*lines)[static_cast<std::size_t>(r)]);
      }
      EXPECT_TRUE(grid.unknown().empty()) << grid.unknown().front();
      EXPECT_EQ(seen(grid), rig.shown_colours());
    }
  }
}

}  // namespace
}  // namespace vorline::terminal
