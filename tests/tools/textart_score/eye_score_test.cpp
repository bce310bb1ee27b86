// The eye's score: text drawn in the font's glyphs and the region, blurred, compared by SSIM
// once the text's brightness is matched to the region's.

#include "eye_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "converter/ink_coverage.h"
#include "glyph_masks.h"
#include "image.h"
#include "score.h"
#include "text_art.h"

namespace vorline::textart {
namespace {

using vorline::prep::RgbaImage;

RgbaImage grey_image(int width, int height, auto level_at) {
  RgbaImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint8_t>(level_at(x, y));
      image.rgba.insert(image.rgba.end(), {v, v, v, 255});
    }
  }
  return image;
}

// A lit disc on a sky that brightens from left to right, 4 x 8 pixels a cell for 40 x 12.
RgbaImage disc_picture() {
  return grey_image(160, 96, [](int x, int y) {
    return std::hypot(x - 100.0, y - 44.0) < 28.0 ? 240 : 20 + x / 2;
  });
}

// Each cell's brightness as the character whose glyph, blurred, looks as bright: the ramp
// of printable characters by ink, indexed by the cell's linear light.
std::string faithful_art(const RgbaImage& image, int columns, int rows) {
  std::string ramp;
  for (char c = ' '; c <= '~'; ++c) {
    ramp.push_back(c);
  }
  std::sort(ramp.begin(), ramp.end(),
            [](char a, char b) { return *converter::ink_of(a) < *converter::ink_of(b); });
  const double top = *converter::ink_of(ramp.back());
  const std::vector<double> cells =
      cell_brightness(image, {0, 0, image.width, image.height}, columns, rows);
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double v = cells[static_cast<std::size_t>(r * columns + c)];
      const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      const auto best = std::min_element(ramp.begin(), ramp.end(), [&](char a, char b) {
        return std::abs(*converter::ink_of(a) - linear * top) <
               std::abs(*converter::ink_of(b) - linear * top);
      });
      text.push_back(*best);
    }
    text.push_back('\n');
  }
  return text;
}

std::string shuffled(std::string text) {
  std::string cells;
  std::copy_if(text.begin(), text.end(), std::back_inserter(cells),
               [](char c) { return c != '\n'; });
  std::mt19937 random(12);
  std::shuffle(cells.begin(), cells.end(), random);
  std::size_t next = 0;
  for (char& c : text) {
    if (c != '\n') c = cells[next++];
  }
  return text;
}

TEST(EyeScore, TellsAFaithfulPictureFromAShuffledOne) {
  const RgbaImage image = disc_picture();
  const kit::Rect whole{0, 0, image.width, image.height};
  const std::string art = faithful_art(image, 40, 12);
  const Score faithful = eye_score_text_art(art, image, whole);
  const Score mixed = eye_score_text_art(shuffled(art), image, whole);
  ASSERT_TRUE(faithful.value && mixed.value) << faithful.error << mixed.error;
  EXPECT_GT(*faithful.value, 0.7);
  EXPECT_LT(*mixed.value, 0.3);
}

TEST(EyeScore, SeesWhereInTheCellsABrightSpotIs) {
  // A small bright spot on black: a '@' in its cell looks like it, one cell off does not.
  const RgbaImage image = grey_image(
      40, 48, [](int x, int y) { return x >= 16 && x < 24 && y >= 20 && y < 28 ? 255 : 0; });
  const kit::Rect whole{0, 0, 40, 48};
  std::string here(5 * 6, ' ');
  std::string off = here;
  here[static_cast<std::size_t>(2 * 5 + 2)] = '@';
  off[static_cast<std::size_t>(2 * 5 + 3)] = '@';
  const auto lines = [](const std::string& cells) {
    std::string text;
    for (std::size_t r = 0; r < 6; ++r) {
      text += cells.substr(r * 5, 5) + "\n";
    }
    return text;
  };
  const Score right = eye_score_text_art(lines(here), image, whole);
  const Score wrong = eye_score_text_art(lines(off), image, whole);
  ASSERT_TRUE(right.value && wrong.value);
  EXPECT_GT(*right.value, *wrong.value + 0.2);
}

TEST(EyeScore, GlyphsInkAsTheInkTableSays) {
  // The glyphs are drawn at a small size and the ink table at a large one, by one font: each
  // character's coverage agrees within a few hundredths of a cell.
  EXPECT_EQ(glyph_coverage(' ', 3, 5), 0.0);
  EXPECT_EQ(glyph_coverage('\t', 3, 5), 0.0);
  EXPECT_EQ(glyph_coverage('M', kGlyphWidth, 0), 0.0);
  for (char c = '!'; c <= '~'; ++c) {
    double sum = 0.0;
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        sum += glyph_coverage(c, x, y);
      }
    }
    EXPECT_NEAR(sum / (kGlyphWidth * kGlyphHeight), *converter::ink_of(c), 0.03) << c;
  }
}

TEST(EyeScore, BlurKeepsLightAndSsimIsOneForTheSamePlane) {
  Plane plane{60, 40, std::vector<float>(2400, 0.0f)};
  plane.values[20 * 60 + 30] = 60.0f;
  const Plane sharp = plane;
  blur(plane, 3.0, 3.0);
  double sum = 0.0;
  for (const float v : plane.values) {
    sum += v;
  }
  EXPECT_NEAR(sum, 60.0, 1e-3);  // light is moved, not lost, away from the edges
  EXPECT_LT(plane.values[20 * 60 + 30], 60.0f / 10.0f);
  EXPECT_NEAR(mean_ssim(plane, plane, 4.0), 1.0, 1e-9);
  EXPECT_LT(mean_ssim(plane, sharp, 4.0), 0.9);
}

TEST(EyeScore, RefusesWhatCannotBeScored) {
  const RgbaImage flat = grey_image(40, 48, [](int, int) { return 90; });
  EXPECT_FALSE(eye_score_text_art("ab\ncd\n", flat, {0, 0, 40, 48}).value);
  const RgbaImage image = disc_picture();
  EXPECT_FALSE(eye_score_text_art("ab\ncd\n", image, {150, 0, 40, 48}).value);
  EXPECT_FALSE(eye_score_text_art("a\tb\n", image, {0, 0, 40, 48}).value);
  // Text of one tone has no shapes: it scores near nothing against a region that has some.
  const Score blank = eye_score_text_art(std::string(12, ' ') + "\n", image, {0, 0, 160, 96});
  ASSERT_TRUE(blank.value);
  EXPECT_LT(*blank.value, 0.2);
}

}  // namespace
}  // namespace vorline::textart
