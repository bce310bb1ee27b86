#include "kit/palette.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorline::kit {
namespace {

TEST(Palette, DefaultHasAlternatingBlackAndWhiteAtTheTop) {
  const Palette& p = default_palette();
  for (std::size_t i = 248; i < 256; ++i) {
    const std::uint8_t v = (i % 2 == 1) ? 63 : 0;
    EXPECT_EQ(p[i], (Rgb6{v, v, v})) << i;
  }
  EXPECT_EQ(p[0], (Rgb6{0, 0, 0}));
  EXPECT_EQ(p[15], (Rgb6{63, 63, 63}));
  EXPECT_EQ(p[31], (Rgb6{63, 63, 63}));   // last of the greys
  EXPECT_EQ(p[32], (Rgb6{0, 0, 63}));     // the hue runs start at pure blue
  EXPECT_EQ(p[40], (Rgb6{63, 0, 0}));     // ... pass through red
  EXPECT_EQ(p[104], (Rgb6{0, 0, 28}));    // medium intensity run
  EXPECT_EQ(p[247], (Rgb6{11, 12, 16}));  // last entry of the last run
}

}  // namespace
}  // namespace vorline::kit
