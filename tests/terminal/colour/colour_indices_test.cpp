/*
 * Checks the choice of indexed colours against distances and means worked out here in linear
 * light. For 256 colours, a search through every index from 16 to 255 confirms that the chosen one
 * is nearest. For 16 colours, the indices over a 4 x 4 tile are averaged as light, and the mean is
 * compared with the colour asked for. The expected values come through the same conversion table
 * and indexed_rgb, so the first test pins indexed_rgb to fixed colours.
 */
#include "terminal/colour/colour_indices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "terminal/colour/linear_light.h"

namespace vorline::terminal {
namespace {

// Copies v into all three channels: 0x80 gives 0x808080.
Rgb grey(int v) { return static_cast<Rgb>(v) * 0x010101u; }

struct Light {
  double r, g, b;
};
// Red is taken without a mask, so c must be at most 0xFFFFFF or the table is read past its end.
Light light(Rgb c) {
  const auto& t = linear_of_8bit();
  return {t[c >> 16], t[(c >> 8) & 0xFF], t[c & 0xFF]};
}
// The distance is left squared, which keeps the order and is enough to compare.
double distance2(Rgb a, Rgb b) {
  const Light x = light(a), y = light(b);
  return (x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b);
}

TEST(ColourIndices, WhatEachIndexShows) {
  const struct {
    int index;
    Rgb rgb;
  } cases[] = {
      {0, 0x000000},   {1, 0xAA0000},   {3, 0xAA5500},   {7, 0xAAAAAA},   {8, 0x555555},
      {9, 0xFF5555},   {15, 0xFFFFFF},  {16, 0x000000},  {17, 0x00005F},  {21, 0x0000FF},
      {22, 0x005F00},  {52, 0x5F0000},  {196, 0xFF0000}, {231, 0xFFFFFF}, {232, 0x080808},
      {244, 0x808080}, {255, 0xEEEEEE},
  };
  for (const auto& c : cases) EXPECT_EQ(indexed_rgb(c.index), c.rgb) << c.index;
}

TEST(ColourIndices, Nearest256IsTheNearestInLinearLight) {
  // Each colour of the cube and the ramp is itself.
  for (int i = 16; i < 256; ++i) EXPECT_EQ(nearest_256(indexed_rgb(i)), i);
  // Any colour: no index of 16..255 is nearer than the one chosen.
  std::mt19937 rng(13);
  for (int n = 0; n < 3000; ++n) {
    const Rgb c = rng() & 0xFFFFFF;
    const int got = nearest_256(c);
    // Black, for one, is both 0 and 16, and only 16 is accepted.
    ASSERT_GE(got, 16);
    double best = 1e9;
    for (int i = 16; i < 256; ++i) best = std::min(best, distance2(c, indexed_rgb(i)));
    // Compares distances, not indices, so either of two equally near colours passes; the small
    // margin takes up rounding.
    ASSERT_LE(distance2(c, indexed_rgb(got)), best + 1e-6) << std::hex << c;
  }
}

TEST(ColourIndices, A256GreyRampRisesInManySteps) {
  std::set<int> greys;
  Rgb last = 0;
  for (int v = 0; v < 256; ++v) {
    const Rgb shown = indexed_rgb(nearest_256(grey(v)));
    EXPECT_EQ(shown >> 16, shown & 0xFF) << v;  // still grey
    // A lighter grey may show the same colour as the one before it, but never a darker one.
    EXPECT_GE(shown & 0xFF, last & 0xFF) << v;
    last = shown;
    greys.insert(nearest_256(grey(v)));
  }
  EXPECT_GE(greys.size(), 20u);
}

// CIE L* of a grey's linear light.
double lightness(double y) { return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y; }

// The linear-light mean of a colour's 4 x 4 dither tile.
Light tile_mean(Dither16& d, Rgb c, std::set<int>* used = nullptr) {
  Light sum{0, 0, 0};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const int i = d.index_at(c, x, y);
      EXPECT_GE(i, 0);
      EXPECT_LT(i, 16);
      if (used) used->insert(i);
      const Light l = light(indexed_rgb(i));
      // Light adds up linearly, codes do not: a tile half black and half white has a mean of half
      // the light, which is about code 188 on the sRGB curve, not 128.
      sum = {sum.r + l.r / 16, sum.g + l.g / 16, sum.b + l.b / 16};
    }
  }
  return sum;
}

TEST(ColourIndices, Dither16KeepsAGreyRampsLightAndOrder) {
  Dither16 d;
  // Below any light, so that black, whose mean is 0, passes the first comparison.
  double last = -1;
  std::set<int> used;
  for (int v = 0; v < 256; ++v) {
    const Light m = tile_mean(d, grey(v), &used);
    // Greys mix from greys, as light as the grey to within a few steps of lightness.
    EXPECT_NEAR(lightness(m.r), lightness(linear_of_8bit()[static_cast<std::size_t>(v)]), 3.0) << v;
    EXPECT_DOUBLE_EQ(m.r, m.g) << v;
    EXPECT_DOUBLE_EQ(m.r, m.b) << v;
    EXPECT_GE(m.r, last) << v;
    last = m.r;
  }
  // The four greys among the 16 colours. The sets must be equal, so each has to turn up somewhere
  // in the ramp and no tinted colour may.
  EXPECT_EQ(used, (std::set<int>{0, 7, 8, 15}));
}

TEST(ColourIndices, Dither16ShowsItsOwnColoursPlainAndMixesOthers) {
  Dither16 d;
  for (int i = 0; i < 16; ++i) {
    std::set<int> used;
    tile_mean(d, indexed_rgb(i), &used);
    EXPECT_EQ(used, (std::set<int>{i})) << i;
  }
  // Colours between the 16 come out near in light, as mixes.
  const Rgb between[] = {0xFF8000, 0x336699, 0x804000, 0x00FF80, 0xC0C0FF};
  for (const Rgb c : between) {
    std::set<int> used;
    const Light m = tile_mean(d, c, &used);
    const Light want = light(c);
    EXPECT_GT(used.size(), 1u) << std::hex << c;
    EXPECT_NEAR(m.r, want.r, 0.12) << std::hex << c;
    EXPECT_NEAR(m.g, want.g, 0.12) << std::hex << c;
    EXPECT_NEAR(m.b, want.b, 0.12) << std::hex << c;
  }
}

}  // namespace
}  // namespace vorline::terminal
