// textart_score: a text picture's ink against the brightness of the region it came from.
// Built where the scorer is (it reads pictures with vorline-prep's library).

#ifdef VORLINE_TEXTART_SCORE

#include "score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "converter/ink_coverage.h"
#include "image.h"
#include "text_art.h"

namespace vorline::textart {
namespace {

using vorline::converter::ink_of;
using vorline::converter::kFirstPrintable;
using vorline::converter::kLastPrintable;

using vorline::prep::RgbaImage;

RgbaImage grey_image(int width, int height, auto level_at) {
  RgbaImage image{width, height, {}};
  image.rgba.reserve(static_cast<std::size_t>(width * height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint8_t>(level_at(x, y));
      image.rgba.insert(image.rgba.end(), {v, v, v, 255});
    }
  }
  return image;
}

// A lit disc on a dark sky that brightens from left to right: shapes and a gradient, like a
// photo's, at 2 x 4 pixels a cell for 40 x 12 cells.
RgbaImage disc_picture() {
  return grey_image(80, 48, [](int x, int y) {
    const double dx = x - 50.0;
    const double dy = y - 22.0;
    return std::hypot(dx, dy) < 14.0 ? 240 : 20 + x;
  });
}

// Characters from least to most ink.
std::string ramp_by_ink() {
  std::string ramp;
  for (char c = kFirstPrintable; c <= kLastPrintable; ++c) {
    ramp.push_back(c);
  }
  std::sort(ramp.begin(), ramp.end(), [](char a, char b) { return *ink_of(a) < *ink_of(b); });
  return ramp;
}

// The text picture a faithful converter would make: each cell's brightness picks the
// character of matching rank in the ramp.
std::string faithful_art(const RgbaImage& image, int columns, int rows) {
  const std::string ramp = ramp_by_ink();
  const std::vector<double> cells =
      cell_brightness(image, {0, 0, image.width, image.height}, columns, rows);
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double v = cells[static_cast<std::size_t>(r * columns + c)];
      text.push_back(
          ramp[static_cast<std::size_t>(std::lround(v * static_cast<double>(ramp.size() - 1)))]);
    }
    text.push_back('\n');
  }
  return text;
}

// The same characters in other cells: same ink overall, no longer where the picture has it.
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

TEST(TextArtScore, TellsAFaithfulPictureFromAShuffledOne) {
  const RgbaImage image = disc_picture();
  const kit::Rect whole{0, 0, image.width, image.height};
  const std::string art = faithful_art(image, 40, 12);

  const Score faithful = score_text_art(art, image, whole);
  const Score mixed = score_text_art(shuffled(art), image, whole);
  ASSERT_TRUE(faithful.value && mixed.value) << faithful.error << mixed.error;
  EXPECT_GT(*faithful.value, 0.95);
  EXPECT_LT(std::abs(*mixed.value), 0.3);
}

TEST(TextArtScore, ScoresAgainstTheRegionNotTheWholePicture) {
  // Left half a gradient downwards, right half the same gradient upwards: art made from one
  // half follows that half and runs against the other.
  const RgbaImage image =
      grey_image(80, 48, [](int x, int y) { return x < 40 ? 5 * y : 5 * (47 - y); });
  const kit::Rect left{0, 0, 40, 48};
  const kit::Rect right{40, 0, 40, 48};
  const RgbaImage left_half = grey_image(40, 48, [](int, int y) { return 5 * y; });
  const std::string art = faithful_art(left_half, 20, 12);

  EXPECT_GT(score_text_art(art, image, left).value.value_or(0.0), 0.95);
  EXPECT_LT(score_text_art(art, image, right).value.value_or(0.0), -0.95);
}

TEST(TextArtScore, TextOfOneToneShowsNothing) {
  const RgbaImage image = disc_picture();
  const std::string blank = std::string(40, ' ') + "\n" + std::string(40, ' ') + "\n";
  EXPECT_EQ(score_text_art(blank, image, {0, 0, image.width, image.height}).value, 0.0);
}

TEST(TextArtScore, ReportsWhatItCannotScore) {
  const RgbaImage image = disc_picture();
  const kit::Rect whole{0, 0, image.width, image.height};
  struct Case {
    const char* what;
    std::string text;
    kit::Rect region;
  };
  const std::vector<Case> cases = {
      {"a region of one tone (inside the disc)", "ab\ncd\n", {45, 18, 8, 8}},
      {"no text", "", whole},
      {"a tab", "ab\tc\nabcd\n", whole},
      {"an escape sequence", "\x1b[0mab\nabcd\n", whole},
      {"UTF-8", "ab\xc3\xa9\nabcd\n", whole},
      {"a region past the right edge", "ab\ncd\n", {60, 0, 40, 48}},
      {"a region of no pixels", "ab\ncd\n", {0, 0, 0, 48}},
      {"a negative corner", "ab\ncd\n", {-1, 0, 40, 48}},
  };
  for (const Case& c : cases) {
    const Score score = score_text_art(c.text, image, c.region);
    EXPECT_FALSE(score.value) << c.what;
    EXPECT_FALSE(score.error.empty()) << c.what;
  }
}

TEST(TextArtScore, ReadsLinesAsATerminalShowsThem) {
  struct Case {
    const char* what;
    std::string text;
    int columns;
    int rows;
  };
  const std::vector<Case> cases = {
      {"LF", "ab\ncd\n", 2, 2},
      {"CR LF", "ab\r\ncd\r\n", 2, 2},
      {"no end on the last line", "ab\ncd", 2, 2},
      {"a short line", "abc\nd\n", 3, 2},
      {"an empty line", "ab\n\ncd\n", 2, 3},
  };
  for (const Case& c : cases) {
    const ParsedArt art = parse_text_art(c.text);
    ASSERT_TRUE(art.error.empty()) << c.what << ": " << art.error;
    EXPECT_EQ(art.grid.columns, c.columns) << c.what;
    EXPECT_EQ(art.grid.rows, c.rows) << c.what;
  }
  // Cells past a short line's end are spaces: no ink.
  const ParsedArt short_line = parse_text_art("@@@\n@\n");
  EXPECT_EQ(short_line.grid.ink[4], 0.0);
  EXPECT_EQ(short_line.grid.ink[3], *ink_of('@'));
}

TEST(TextArtScore, AveragesEachCellInLinearLight) {
  // Black and white columns in one cell give half the light, which sRGB encodes as 0.735.
  const RgbaImage stripes = grey_image(4, 2, [](int x, int) { return x % 2 == 0 ? 0 : 255; });
  const std::vector<double> cells = cell_brightness(stripes, {0, 0, 4, 2}, 2, 1);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NEAR(cells[0], 0.735, 0.002);
  EXPECT_NEAR(cells[1], 0.735, 0.002);
}

TEST(TextArtScore, InkTableRisesFromTheSpace) {
  EXPECT_EQ(*ink_of(' '), 0.0);
  for (char c = '!'; c <= kLastPrintable; ++c) {
    EXPECT_GT(*ink_of(c), 0.0) << c;
    EXPECT_LT(*ink_of(c), 0.5) << c;
  }
  EXPECT_LT(*ink_of('.'), *ink_of('i'));
  EXPECT_LT(*ink_of('i'), *ink_of('M'));
  EXPECT_FALSE(ink_of('\t'));
  EXPECT_FALSE(ink_of('\x7f'));
}

}  // namespace
}  // namespace vorline::textart

#endif  // VORLINE_TEXTART_SCORE
