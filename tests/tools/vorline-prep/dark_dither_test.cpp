// vorline-prep: the two darkest tones mixed by the light, the brighter ones left alone.
// Built only where vorline-prep is.

#ifdef VORLINE_PREP_BINARY

#include "dark_dither.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fit.h"

namespace vorline::prep {
namespace {

constexpr Size kSize{120, 60};

struct Pixel {
  std::uint8_t index;  // in tone order: tone = index / 64
  float light;
};

// A picture of kSize: each pixel from `at(x, y)`.
struct Picture {
  std::vector<std::uint8_t> indices;
  std::vector<float> light;
};

Picture make_picture(const std::function<Pixel(int, int)>& at) {
  Picture p;
  for (int y = 0; y < kSize.height; ++y) {
    for (int x = 0; x < kSize.width; ++x) {
      const Pixel px = at(x, y);
      p.indices.push_back(px.index);
      p.light.push_back(px.light);
    }
  }
  return p;
}

constexpr float kDark = 0.01f;  // the light of the darkest tone's pixels
constexpr float kDim = 0.21f;   // and of the next tone's

// Columns 0 ... 39 the darkest tone, from 56 on the next; between, two strips of light 30 %
// and 70 % of the way from one to the other, the first in the darkest tone, the second in the
// next; a bright stripe across the top rows.
constexpr int kStripA = 40;
constexpr int kStripB = 48;
constexpr int kStripsEnd = 56;

Pixel two_strips(int x, int y) {
  if (y < 4 && x >= kStripA && x < kStripsEnd) {
    return {200, 0.8f};
  }
  if (x < kStripA) {
    return {10, kDark};
  }
  if (x < kStripB) {
    return {30, kDark + 0.3f * (kDim - kDark)};
  }
  if (x < kStripsEnd) {
    return {90, kDark + 0.7f * (kDim - kDark)};
  }
  return {80, kDim};
}

TEST(PrepDarkDither, PixelsBetweenTheTwoDarkestTonesAreMixedByTheirLight) {
  Picture p = make_picture(two_strips);
  const Picture before = p;
  dither_dark_tones(p.light, p.indices, kSize);
  const auto index = [&p](int x, int y) {
    return p.indices[static_cast<std::size_t>(y * kSize.width + x)];
  };
  // The rows of each parity, as a box on an even or an odd row reads them: in each set the
  // dimmer strip has fewer pixels of the next tone than the brighter, and both some of each.
  for (int parity = 0; parity < 2; ++parity) {
    SCOPED_TRACE("rows of parity " + std::to_string(parity));
    std::array<double, 2> next{};
    for (int y = 4 + parity; y < kSize.height; y += 2) {
      for (int x = kStripA; x < kStripsEnd; ++x) {
        const int tone = index(x, y) / 64;
        ASSERT_LE(tone, 1) << x << ", " << y;
        next[x < kStripB ? 0 : 1] += tone;
        // A pixel moved up gets the next tone's lowest index, one moved down the darkest
        // tone's highest; one left keeps its own.
        const int was = before.indices[static_cast<std::size_t>(y * kSize.width + x)];
        const int expected = tone == was / 64 ? was : (tone == 1 ? 64 : 63);
        EXPECT_EQ(index(x, y), expected) << x << ", " << y;
      }
    }
    const double per_strip = (kSize.height - 4) / 2 * (kStripB - kStripA);
    EXPECT_GT(next[0] / per_strip, 0.05);
    EXPECT_LT(next[0] / per_strip, 0.5);
    EXPECT_GT(next[1] / per_strip, 0.5);
    EXPECT_LT(next[1] / per_strip, 0.95);
  }
  // The typical pixels of the two tones keep their tone, and the bright stripe its index.
  for (int y = 0; y < kSize.height; ++y) {
    for (int x = 0; x < kSize.width; ++x) {
      if (x < kStripA || x >= kStripsEnd || y < 4) {
        const auto i = static_cast<std::size_t>(y * kSize.width + x);
        EXPECT_EQ(p.indices[i], before.indices[i]) << x << ", " << y;
      }
    }
  }
}

struct UnchangedCase {
  std::string name;
  std::function<Pixel(int, int)> at;
};

TEST(PrepDarkDither, NothingChangesWithoutBothDarkTonesAround) {
  const UnchangedCase cases[] = {
      // The next tone nowhere: a dim strip of the darkest tone beside bright pixels stays
      // blank rather than being measured against the bright ones.
      {"no_next_tone",
       [](int x, int) {
         return x < 60 ? Pixel{10, kDark} : Pixel{200, 0.8f};
       }},
      // The darkest tone nowhere.
      {"no_darkest_tone",
       [](int x, int) {
         return x < 60 ? Pixel{80, kDim} : Pixel{140, 0.4f};
       }},
      // Both tones, of the same light: no gap to mix across.
      {"no_gap",
       [](int x, int) {
         return x < 60 ? Pixel{10, kDim} : Pixel{80, kDim};
       }},
      // The two tones a neighbourhood apart: the strip's neighbourhood holds no pixel of the
      // next tone.
      {"far_apart",
       [](int x, int) {
         if (x >= 100) {
           return Pixel{80, kDim};
         }
         return Pixel{10, x >= 20 && x < 40 ? (kDark + kDim) / 2.0f : kDark};
       }},
  };
  for (const UnchangedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p = make_picture(c.at);
    const std::vector<std::uint8_t> before = p.indices;
    dither_dark_tones(p.light, p.indices, kSize);
    EXPECT_EQ(p.indices, before);
  }
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
