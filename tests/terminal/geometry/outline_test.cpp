// The box outline stands out from the picture under it and from the black margin, in every
// colour depth and presenter: the least difference in lightness, measured over the test
// card, the shaded scene and a photo-like picture with the box at every place of a grid.

#include "terminal/geometry/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/sim_device.h"
#include "support/test_screens.h"
#include "terminal/colour/colour_indices.h"
#include "terminal/presenters/block_presenter.h"
#include "terminal/profile/colour_depth.h"

namespace vorline::terminal {
namespace {

constexpr int kW = kit::kScreenWidth;
constexpr int kH = kit::kScreenHeight;

Rgb rgb_of(kit::Rgb6 c) {
  return static_cast<Rgb>(kit::widen6(c.r)) << 16 | static_cast<Rgb>(kit::widen6(c.g)) << 8 |
         static_cast<Rgb>(kit::widen6(c.b));
}

// How far `shown` stands out at worst: from what is under it and from black.
double contrast(Rgb shown, Rgb under) {
  const double l = lightness(shown);
  return std::min(std::abs(l - lightness(under)), l);
}

TEST(Outline, EveryColourGetsAnOutlineThatStandsOutFromItAndFromBlack) {
  std::vector<Rgb> unders;
  for (Rgb v = 0; v < 256; ++v) unders.push_back(v * 0x010101u);
  for (const Rgb c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x00FFFFu, 0x802040u}) {
    unders.push_back(c);
  }
  for (const Rgb under : unders) {
    SCOPED_TRACE(testing::Message() << std::hex << under);
    EXPECT_GE(contrast(outline_colour(under), under), kLeastOutlineContrast);
    EXPECT_GE(contrast(indexed_rgb(outline_index(256, under)), under), kLeastOutlineContrast);
    EXPECT_GE(contrast(indexed_rgb(outline_index(16, under)), under), kLeastOutlineContrast);
    EXPECT_GE(outline_index(256, under), 16) << "0..15 are themed";
  }
}

// Where the outline is and what is under it: the pixels draw_box_xor changed, each once,
// and the screen without them.
TEST(Outline, CoversThePixelsTheScreenDrawsAndTakesThemAwayAgain) {
  struct Case {
    const char* name;
    int min_x, max_x, min_y, max_y;
  };
  const Case cases[] = {{"box", 10, 88, 20, 67},
                        {"off the corner", -5, 73, -3, 44},
                        {"one row", 10, 88, 30, 30},
                        {"one column", 5, 5, 150, 160},
                        {"off the far edge", 300, 378, 180, 227}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Screen s = test::noisy_screen(3, 7);
    const std::vector<std::uint8_t> before(s.pixels().begin(), s.pixels().end());
    s.set_color(255);
    s.draw_box_xor(static_cast<std::int16_t>(c.min_x), static_cast<std::int16_t>(c.max_x),
                   static_cast<std::int16_t>(c.min_y), static_cast<std::int16_t>(c.max_y));
    std::vector<int> covered(kW * kH);
    ASSERT_EQ(s.outlines().size(), 1u);
    for_each_outline_pixel(s.outlines()[0],
                           [&](int x, int y) { ++covered[static_cast<std::size_t>(y * kW + x)]; });
    for (std::size_t i = 0; i < covered.size(); ++i) {
      ASSERT_EQ(covered[i], before[i] != s.pixels()[i] ? 1 : 0) << i % kW << "," << i / kW;
    }
    std::vector<std::uint8_t> base(kW * kH);
    remove_outlines(s, base);
    EXPECT_EQ(base, before);
  }
}

// The pictures the box is measured over.
std::vector<test::NamedScreen> pictures() {
  std::vector<test::NamedScreen> out;
  for (const char* name : {"test_card.pcx", "shaded_scene.pcx"}) {
    kit::SimDevice device;
    kit::Kit kit(device);
    kit.set_video_mode(kit::kGraphicsMode);
    EXPECT_EQ(kit.show_pcx(std::string(VORLINE_SOURCE_DIR) + "/samples/" + name, 0),
              kit::PcxDraw::kDrawn)
        << name;
    out.push_back({name, kit.screen()});
  }
  // Like a photograph: broad light and shade, edges, and fine texture, in 256 greys.
  kit::Screen photo = test::noisy_screen(1, 1);
  kit::Palette grey{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i >> 2);
    grey[static_cast<std::size_t>(i)] = {v, v, v};
  }
  photo.set_palette(grey);
  std::uint32_t noise = 12345;
  for (int y = 0; y < kH; ++y) {
    std::vector<std::uint8_t> row(kW);
    for (int x = 0; x < kW; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const double shade = 128 + 80 * std::sin(x / 37.0) * std::cos(y / 23.0) +
                           (x > 160 && y > 90 ? 40 : -30) + static_cast<int>(noise >> 28) - 8;
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::clamp(shade, 0.0, 255.0));
    }
    photo.put_row(0, y, row);
  }
  out.push_back({"photo-like", photo});
  return out;
}

// Box places: a grid over every place the box can take, corners and edges included.
std::vector<std::pair<int, int>> box_places() {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y <= kH - 48; y += 19) {
    for (int x = 0; x <= kW - 79; x += 30) {
      out.emplace_back(x, y);
    }
    out.emplace_back(kW - 79, y);
  }
  for (int x = 0; x <= kW - 79; x += 30) out.emplace_back(x, kH - 48);
  out.emplace_back(kW - 79, kH - 48);
  return out;
}

// The text blocks: every sub-pixel the outline changes, against what the picture shows there
// in 24-bit colour and against black, in each depth and at the window sizes people use.
TEST(Outline, TheTextBlocksOutlineStandsOutInEveryDepthOverEveryPicture) {
  const CellGeometry windows[] = {{80, 22, 0, 0}, {120, 39, 0, 0}, {200, 59, 0, 0}};
  for (const ColourDepth depth : {ColourDepth::kDirect, ColourDepth::k256, ColourDepth::k16}) {
    double least = 100;
    for (const CellGeometry& g : windows) {
      for (const test::NamedScreen& picture : pictures()) {
        BlockPresenter truth(g, ColourDepth::kDirect);
        std::string out;
        truth.draw(picture.screen, out);
        const std::vector<BlockPresenter::Colour> under = truth.shown();
        for (const auto& [x, y] : box_places()) {
          SCOPED_TRACE(testing::Message() << picture.name << " " << g.cols << "x" << g.rows
                                          << " box at " << x << "," << y);
          kit::Screen s = picture.screen;
          test::box(s, x, y);
          BlockPresenter plain(g, depth);
          BlockPresenter boxed(g, depth);
          plain.draw(picture.screen, out);
          boxed.draw(s, out);
          int changed = 0;
          for (std::size_t k = 0; k < under.size(); ++k) {
            if (boxed.shown()[k] == plain.shown()[k]) continue;
            ++changed;
            const Rgb shown = depth == ColourDepth::kDirect
                                  ? boxed.shown()[k]
                                  : indexed_rgb(static_cast<int>(boxed.shown()[k]));
            least = std::min(least, contrast(shown, under[k]));
          }
          EXPECT_GT(changed, 0) << "no outline";
        }
      }
    }
    RecordProperty(std::string("least_contrast_") + colour_depth_name(depth),
                   std::to_string(least));
    EXPECT_GE(least, kLeastOutlineContrast) << colour_depth_name(depth);
  }
}

// Sixel, kitty and iTerm2 images show the picture's own colour indices: each outline pixel
// the palette entry that stands out most, over pictures whose palettes hold dark and light.
TEST(Outline, ThePixelPresentersOutlineStandsOutOverEveryPicture) {
  double least = 100;
  for (const test::NamedScreen& picture : pictures()) {
    std::vector<std::uint8_t> base(kW * kH);
    for (const auto& [x, y] : box_places()) {
      SCOPED_TRACE(testing::Message() << picture.name << " box at " << x << "," << y);
      kit::Screen s = picture.screen;
      test::box(s, x, y);
      std::vector<std::uint8_t> shown(kW * kH);
      show_outlines_in_palette(s, shown);
      remove_outlines(s, base);
      ASSERT_EQ(s.outlines().size(), 1u);
      for_each_outline_pixel(s.outlines()[0], [&](int px, int py) {
        const auto at = static_cast<std::size_t>(py * kW + px);
        least = std::min(least,
                         contrast(rgb_of(s.palette()[shown[at]]), rgb_of(s.palette()[base[at]])));
      });
    }
  }
  RecordProperty("least_contrast_pixels", std::to_string(least));
  EXPECT_GE(least, kLeastOutlineContrast);
}

// Each entry's outline index is an entry that nothing in the palette beats, and entries of
// one colour get one index, over palettes with many entries of the same colour (a grey
// palette of 256 entries over 64 greys, one colour with a single dark entry) and without.
TEST(Outline, EachPaletteEntryGetsTheEntryThatStandsOutMost) {
  kit::Palette one_dark{};
  one_dark.fill({40, 40, 40});
  one_dark[200] = {0, 0, 0};
  const std::pair<const char*, kit::Palette> palettes[] = {
      {"colours", test::test_palette(3)}, {"greys", test::grey_palette()}, {"one_dark", one_dark}};
  for (const auto& [name, palette] : palettes) {
    SCOPED_TRACE(name);
    const std::array<std::uint8_t, 256> indices = outline_indices(palette);
    for (std::size_t i = 0; i < 256; ++i) {
      const Rgb under = rgb_of(palette[i]);
      const double chosen = contrast(rgb_of(palette[indices[i]]), under);
      for (std::size_t j = 0; j < 256; ++j) {
        EXPECT_LE(contrast(rgb_of(palette[j]), under), chosen + 1e-9) << i << " over " << j;
        if (palette[j] == palette[i]) {
          EXPECT_EQ(indices[j], indices[i]) << i << " and " << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vorline::terminal
