// The local tone cuts on synthetic regions: flat with noise stays flat, a gradient rises
// without stepping back, and a small highlight, a small shadow and a thin line keep tones of
// their own.

#include "tone_placement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "bands.h"
#include "support/converter_harness.h"
#include "tone.h"

namespace vorline::prep {
namespace {

constexpr Size kSize{320, 200};

struct Placed {
  std::vector<float> before;
  std::vector<int> tone;  // 0 ... 3 after the placement
  int at(int x, int y) const { return tone[static_cast<std::size_t>(y * kSize.width + x)]; }
};

Placed place(const std::function<float(int x, int y)>& level) {
  Placed p;
  for (int y = 0; y < kSize.height; ++y) {
    for (int x = 0; x < kSize.width; ++x) {
      p.before.push_back(std::clamp(level(x, y), 0.0f, 1.0f));
    }
  }
  std::vector<float> levels = p.before;
  place_tones(levels, kSize, ToneMethod::kLocal, tone_ink(BandOrder::kInk));
  for (const float v : levels) {
    p.tone.push_back(to_index(v) / kIndicesPerTone);
  }
  return p;
}

// Uniform noise of the given half-width, the same for every run.
float noise(int x, int y, float half_width) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return half_width * (static_cast<float>(h % 2001u) / 1000.0f - 1.0f);
}

// The share of the pixels of a box-sized area (79 x 48 at x0, y0) in its commonest tone.
double commonest_share(const Placed& p, int x0, int y0) {
  std::array<int, 4> count{};
  for (int y = y0; y < y0 + 48; ++y) {
    for (int x = x0; x < x0 + 79; ++x) {
      ++count[static_cast<std::size_t>(p.at(x, y))];
    }
  }
  return *std::max_element(count.begin(), count.end()) / (79.0 * 48.0);
}

struct RegionCase {
  const char* name;
  std::function<float(int x, int y)> level;
  std::function<void(const Placed&)> check;
};

// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

class LocalCuts : public ::testing::TestWithParam<RegionCase> {};

TEST_P(LocalCuts, PlaceTheRegionAsTheEyeWouldRead) { GetParam().check(place(GetParam().level)); }

INSTANTIATE_TEST_SUITE_P(
    Table, LocalCuts,
    ::testing::Values(
        // A flat sky with noise of a few grey steps beside a busy gradient: the sky is not cut
        // into patches of noise.
        RegionCase{"flat_with_noise",
                   [](int x, int y) {
                     return x < 160 ? 0.55f + noise(x, y, 0.02f) : static_cast<float>(y) / 199.0f;
                   },
                   [](const Placed& p) { EXPECT_GT(commonest_share(p, 20, 76), 0.97); }},
        // The same sky alone: nothing to cut at all.
        RegionCase{"flat_with_noise_alone", [](int x, int y) { return 0.4f + noise(x, y, 0.01f); },
                   [](const Placed& p) { EXPECT_EQ(commonest_share(p, 120, 76), 1.0); }},
        // A gradient: down every column the tone never falls, and it passes through three
        // tones or more.
        RegionCase{"gradient",
                   [](int, int y) { return 0.3f + 0.3f * static_cast<float>(y) / 199.0f; },
                   [](const Placed& p) {
                     for (int x = 100; x < 180; x += 13) {
                       for (int y = 1; y < kSize.height; ++y) {
                         ASSERT_GE(p.at(x, y), p.at(x, y - 1)) << x << "," << y;
                       }
                     }
                     EXPECT_GE(p.at(140, kSize.height - 1) - p.at(140, 0), 2);
                   }},
        // A highlight of a few pixels on a dark, slightly textured ground: the brightest tone,
        // the ground below it.
        RegionCase{"small_highlight",
                   [](int x, int y) {
                     const bool spot = std::abs(x - 160) <= 1 && std::abs(y - 100) <= 1;
                     return spot ? 0.95f
                                 : 0.15f + 0.05f * std::sin(static_cast<float>(x) / 6.0f) *
                                               std::sin(static_cast<float>(y) / 6.0f);
                   },
                   [](const Placed& p) {
                     EXPECT_EQ(p.at(160, 100), 3);
                     EXPECT_LE(p.at(150, 100), 2);
                     EXPECT_LE(p.at(160, 90), 2);
                   }},
        // A deep shadow of a few pixels on a light ground: the darkest tone.
        RegionCase{"small_shadow",
                   [](int x, int y) {
                     const bool spot = std::abs(x - 160) <= 1 && std::abs(y - 100) <= 1;
                     return spot ? 0.05f
                                 : 0.8f + 0.05f * std::sin(static_cast<float>(x) / 6.0f) *
                                              std::sin(static_cast<float>(y) / 6.0f);
                   },
                   [](const Placed& p) {
                     EXPECT_EQ(p.at(160, 100), 0);
                     EXPECT_GE(p.at(150, 100), 1);
                   }},
        // A thin bright line across a dark ground: every pixel of it brighter than the ground
        // on either side.
        RegionCase{"thin_line",
                   [](int x, int y) { return x == y + 60 ? 0.7f : 0.2f + noise(x, y, 0.01f); },
                   [](const Placed& p) {
                     for (int y = 20; y < 180; y += 7) {
                       EXPECT_GT(p.at(y + 60, y), p.at(y + 56, y)) << y;
                       EXPECT_GT(p.at(y + 60, y), p.at(y + 64, y)) << y;
                     }
                     EXPECT_GT(commonest_share(p, 120, 76), 0.95);
                   }}),
    test::CaseName());

}  // namespace
}  // namespace vorline::prep
