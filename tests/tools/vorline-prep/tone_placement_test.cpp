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
#include "equalise.h"
#include "prepare.h"
#include "support/converter_harness.h"
#include "support/prep_harness.h"
#include "tone.h"

namespace vorline::prep {
namespace {

using namespace harness;  // NOLINT(google-build-using-namespace)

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
        // A dark, busy part (a face in shadow, a visor) beside a bright, busy one: a box on the
        // dark part is cut for its own levels, so that its texture spans the tones, and not
        // much as the whole picture is, which would leave its lit parts in the lower tones.
        RegionCase{"busy_dark_beside_bright",
                   [](int x, int y) {
                     const float wave = std::sin(static_cast<float>(x) / 3.0f) *
                                        std::sin(static_cast<float>(y) / 3.0f);
                     return x < 160 ? 0.2f + 0.12f * wave : 0.75f + 0.25f * wave;
                   },
                   [](const Placed& p) {
                     std::array<int, 4> count{};
                     for (int y = 76; y < 124; ++y) {
                       for (int x = 20; x < 99; ++x) {
                         ++count[static_cast<std::size_t>(p.at(x, y))];
                       }
                     }
                     EXPECT_GT(count[0], 0);
                     EXPECT_GT(count[2] + count[3], 79 * 48 / 10)
                         << count[0] << " " << count[1] << " " << count[2] << " " << count[3];
                   }},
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

Histogram histogram_of(const std::vector<float>& levels) {
  Histogram h{};
  for (const float v : levels) {
    h[static_cast<std::size_t>(histogram_bin(v))] += 1.0;
  }
  return h;
}

int tone_after(float level, const ToneCuts& cuts) {
  return to_index(level_in_tones(level, cuts)) / kIndicesPerTone;
}

TEST(PrepPlacement, CutsFollowTheLevelsThatAreThere) {
  constexpr std::array<double, 4> kEven = {0.0, 1.0, 2.0, 3.0};
  // Even levels over 0 ... 1 and evenly spaced tones: the quarters.
  std::vector<float> spread;
  for (int i = 0; i < 6400; ++i) {
    spread.push_back(static_cast<float>(i) / 6399.0f);
  }
  const ToneCuts even = fit_cuts(histogram_of(spread), kEven);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(even.cut[k], 0.25 * static_cast<double>(k + 1), 1.0 / 64) << k;
  }
  // With the ink of the characters the brightest two tones look alike: the third tone is
  // given a narrower span than the second.
  const ToneCuts inked = fit_cuts(histogram_of(spread), tone_ink(BandOrder::kInk));
  EXPECT_LT(inked.cut[2] - inked.cut[1], inked.cut[1] - inked.cut[0]);

  // Two clusters, dark and light, land in the darkest and the brightest tone.
  std::vector<float> two(500, 0.20f);
  two.insert(two.end(), 500, 0.80f);
  const ToneCuts split = fit_cuts(histogram_of(two), tone_ink(BandOrder::kInk));
  EXPECT_EQ(tone_after(0.20f, split), 0);
  EXPECT_EQ(tone_after(0.80f, split), 3);

  // A faint stretch of levels, 0.70 ... 0.74, is spread over the tones.
  std::vector<float> faint;
  for (int i = 0; i < 1000; ++i) {
    faint.push_back(0.70f + 0.04f * static_cast<float>(i) / 999.0f);
  }
  const ToneCuts faint_cuts = fit_cuts(histogram_of(faint), tone_ink(BandOrder::kInk));
  EXPECT_EQ(tone_after(0.70f, faint_cuts), 0);
  EXPECT_EQ(tone_after(0.74f, faint_cuts), 3);
}

TEST(PrepPlacement, OneLevelKeepsItsOwnTone) {
  // A flat picture, or a histogram with nothing in it, gets the quarters, which leave every
  // level where it was.
  const ToneCuts flat =
      fit_cuts(histogram_of(std::vector<float>(100, 0.3f)), tone_ink(BandOrder::kInk));
  const ToneCuts empty = fit_cuts(Histogram{}, tone_ink(BandOrder::kInk));
  for (const ToneCuts& cuts : {flat, empty}) {
    for (int v = 0; v < 256; ++v) {
      const float level = static_cast<float>(v) / 255.0f;
      ASSERT_NEAR(to_index(level_in_tones(level, cuts)), v, 1) << v;
    }
  }
  const kit::PcxPicture picture = prepare_picture(solid(8, 8, 77, 77, 77), {});
  EXPECT_EQ(picture.indices[100 * 320 + 160], 77);
}

// 320 x 200: at the left a faint, cloudy sky, levels 0.66 ... 0.74; at the right
// black and white stripes. Returns the number of tones used in a box-sized area in the
// middle of the sky, farther from the stripes than its neighbourhood reaches, after the
// placement.
int tones_in_the_sky(ToneMethod method) {
  const Size size{320, 200};
  std::vector<float> levels;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const bool sky = x < 200;
      const float cloud =
          std::sin(static_cast<float>(x) / 5.0f) * std::sin(static_cast<float>(y) / 5.0f);
      levels.push_back(sky ? 0.70f + 0.04f * cloud : static_cast<float>((x / 4) % 2));
    }
  }
  place_tones(levels, size, method, tone_ink(BandOrder::kInk));
  std::array<bool, 4> used{};
  for (int y = 76; y < 124; ++y) {
    for (int x = 20; x < 99; ++x) {
      used[static_cast<std::size_t>(to_index(levels[static_cast<std::size_t>(y * 320 + x)]) / 64)] =
          true;
    }
  }
  return static_cast<int>(std::count(used.begin(), used.end(), true));
}

TEST(PrepPlacement, AQuietAreaBesideABusyOneStillShowsItsShading) {
  // Cut for the whole picture, the sky is one tone; cut for each neighbourhood, it has three
  // or four.
  EXPECT_EQ(tones_in_the_sky(ToneMethod::kGlobal), 1);
  EXPECT_GE(tones_in_the_sky(ToneMethod::kLocal), 3);
}

TEST(PrepPlacement, QuartilesGiveEachToneAQuarterOfTheNeighbourhood) {
  // Levels that rise along the rows, shuffled over a 79 x 48 picture: at its middle the
  // neighbourhood is the whole picture, and its tones are its quartiles.
  const Size size{79, 48};
  std::vector<float> levels;
  for (int i = 0; i < size.width * size.height; ++i) {
    levels.push_back(static_cast<float>((i * 37) % 3792) / 3791.0f);
  }
  const std::vector<float> before = levels;
  place_tones(levels, size, ToneMethod::kQuartiles, tone_ink(BandOrder::kInk));
  const std::size_t middle = 24 * 79 + 39;
  EXPECT_EQ(to_index(levels[middle]) / 64, std::min(3, static_cast<int>(before[middle] * 4.0f)));
}

TEST(PrepPlacement, EqualisingIsClipped) {
  // A tile of two neighbouring levels, unclipped, would be spread over all four tones; the
  // clip keeps them close together.
  const Size size{79, 48};
  std::vector<float> levels;
  for (int i = 0; i < size.width * size.height; ++i) {
    levels.push_back(i % 2 == 0 ? 0.50f : 0.52f);
  }
  equalise_tiles(levels, size);
  const int low = to_index(levels[0]);
  const int high = to_index(levels[1]);
  EXPECT_LT(high - low, 64);
  EXPECT_LE(low, high);
}

}  // namespace
}  // namespace vorline::prep
