#include "terminal/encoders/sixel_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "support/sixel_decoder.h"
#include "support/test_screens.h"
#include "terminal/geometry/pixel_scale.h"

namespace vorline::terminal {
namespace {

std::uint32_t key(kit::Rgb6 c) {
  return static_cast<std::uint32_t>((c.r << 16) | (c.g << 8) | c.b);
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
  for (const test::NamedScreen& pic : test::colour_pictures()) {
    const kit::Screen& s = pic.screen;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << pic.name << ", " << c.scale.sx << "x" << c.scale.down
                                      << "/" << c.scale.per << " rect " << c.rect.x << ","
                                      << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
      std::string out =
          "\x1b[" + std::to_string(c.rect.y + 1) + ";" + std::to_string(c.rect.x + 1) + "H";
      SixelEncoder enc;
      enc.encode(s.pixels(), s.palette(), c.scale, c.rect, out);
      // One-pixel cells, so the image starts exactly at the rectangle's corner.
      test::SixelWindow w(c.rect.x + c.rect.width, c.rect.y + c.rect.height + 6, 1, 1);
      ASSERT_TRUE(w.feed(out)) << w.error();
      // The colours shown in the rectangle, each once.
      std::set<std::uint32_t> shown;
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
          shown.insert(key(want));
        }
      }
      // One register for each colour shown, defined once: equal palette entries share it,
      // and no colour the rectangle does not show is defined.
      ASSERT_EQ(w.definitions().size(), 1u);
      std::set<std::uint32_t> defined;
      for (const kit::Rgb6 c6 : w.definitions()[0]) {
        EXPECT_TRUE(defined.insert(key(c6)).second) << "a colour defined twice";
      }
      EXPECT_EQ(defined, shown);
    }
  }
}

// With pixels to paint given, the image sets theirs and no other: runs never reach across a
// pixel left alone, whichever plane comes first in a band; and it defines only the colours
// it paints.
TEST(SixelEncoder, PaintsOnlyThePixelsItIsGiven) {
  struct Mask {
    const char* name;
    bool (*paint)(int x, int y);
  };
  const Mask masks[] = {
      {"every third pixel", [](int x, int y) { return (x * 7 + y * 3) % 3 == 0; }},
      {"two columns apart", [](int x, int) { return x == 20 || x == 21 || x == 98 || x == 99; }},
      {"two rows, one with a gap",
       [](int x, int y) { return y == 30 || (y == 31 && (x < 40 || x > 44)); }},
      {"one pixel", [](int x, int y) { return x == 50 && y == 33; }},
      {"none", [](int, int) { return false; }},
      {"all", [](int, int) { return true; }},
  };
  const PixelScale scale{3, 18, 5};  // rows 3 and 4 high by turns
  const kit::Rect rect{45, 70, 270, 70};
  for (const test::NamedScreen& pic : test::colour_pictures()) {
    const kit::Screen& s = pic.screen;
    for (const Mask& m : masks) {
      SCOPED_TRACE(testing::Message() << pic.name << ", " << m.name);
      std::vector<std::uint8_t> paint(kit::kScreenWidth * kit::kScreenHeight);
      for (int y = 0; y < kit::kScreenHeight; ++y) {
        for (int x = 0; x < kit::kScreenWidth; ++x) {
          paint[static_cast<std::size_t>(y * kit::kScreenWidth + x)] = m.paint(x, y) ? 1 : 0;
        }
      }
      std::string out =
          "\x1b[" + std::to_string(rect.y + 1) + ";" + std::to_string(rect.x + 1) + "H";
      SixelEncoder enc;
      enc.encode(s.pixels(), s.palette(), scale, rect, out, paint);
      test::SixelWindow w(rect.x + rect.width, rect.y + rect.height + 6, 1, 1);
      ASSERT_TRUE(w.feed(out)) << w.error();
      std::set<std::uint32_t> shown;
      for (int y = 0; y < rect.y + rect.height + 6; ++y) {
        for (int x = 0; x < rect.x + rect.width; ++x) {
          const bool inside = x >= rect.x && y >= rect.y && y < rect.y + rect.height;
          const int px = scale.column_at(x);
          const int py = scale.row_at(y);
          const auto got = w.at(x, y);
          if (!inside || !m.paint(px, py)) {
            ASSERT_FALSE(got) << "painted at " << x << "," << y;
            continue;
          }
          const kit::Rgb6 want = s.palette()[static_cast<std::size_t>(s.get_pixel(px, py))];
          ASSERT_TRUE(got && *got == want) << "pixel " << x << "," << y;
          shown.insert(key(want));
        }
      }
      ASSERT_EQ(w.definitions().size(), 1u);
      std::set<std::uint32_t> defined;
      for (const kit::Rgb6 c6 : w.definitions()[0]) {
        defined.insert(key(c6));
      }
      EXPECT_EQ(defined, shown);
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

TEST(SixelEncoder, EntriesOfOneColourPaintOnePlane) {
  kit::Screen s = test::noisy_screen(3, 7);
  kit::Palette same{};
  same.fill({40, 12, 33});
  s.set_palette(same);
  std::string out;
  SixelEncoder enc;
  enc.encode(s.pixels(), s.palette(), {3, 3}, {0, 0, 960, 600}, out);
  // Noise over 256 indices that all show one colour costs what a flat picture does.
  EXPECT_LT(out.size(), 1200u);
}

}  // namespace
}  // namespace vorline::terminal
