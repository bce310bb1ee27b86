#include "terminal/encoders/indexed_png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vorline::terminal {
namespace {

constexpr int kW = 64;
constexpr int kH = 16;

// Pictures whose indices tell the filter apart: a smooth ramp (indices in order of
// brightness, neighbours a step apart), a few unrelated indices in any order (a drawn
// picture's palette), noise, noise in pairs across (each index twice, as a picture
// enlarged twice shows it), and one flat index.
enum class Picture { kRamp, kFewUnrelated, kNoise, kNoisePairs, kFlat };

std::vector<std::uint8_t> picture(Picture kind) {
  std::vector<std::uint8_t> p(kW * kH);
  std::mt19937 rng(5);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      auto& v = p[static_cast<std::size_t>(y * kW + x)];
      switch (kind) {
        case Picture::kRamp:
          v = static_cast<std::uint8_t>(x * 3 + y + static_cast<int>(rng() % 3));
          break;
        case Picture::kFewUnrelated: {
          static constexpr std::uint8_t kIndices[] = {0, 128, 37, 201};
          v = kIndices[rng() % 4];
          break;
        }
        case Picture::kNoise:
          v = static_cast<std::uint8_t>(rng());
          break;
        case Picture::kNoisePairs:
          v = x % 2 == 0 ? static_cast<std::uint8_t>(rng())
                         : p[static_cast<std::size_t>(y * kW + x - 1)];
          break;
        case Picture::kFlat:
          v = 7;
          break;
      }
    }
  }
  return p;
}

struct FilterCase {
  std::string name;
  Picture picture;
  int across;
  PngFilter expected;
};

class ChoosePngFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(ChoosePngFilter, PicksTheFilterThatLeavesFewerBits) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(choose_png_filter(picture(c.picture), kW, kH, c.across), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChoosePngFilter,
    testing::Values(FilterCase{"ramp_once", Picture::kRamp, 1, PngFilter::kSub},
                    FilterCase{"ramp_twice", Picture::kRamp, 2, PngFilter::kSub},
                    FilterCase{"ramp_four_times", Picture::kRamp, 4, PngFilter::kNone},
                    FilterCase{"few_unrelated_once", Picture::kFewUnrelated, 1, PngFilter::kNone},
                    // Each index twice already: enlarged twice more it is four across.
                    FilterCase{"noise_pairs_once", Picture::kNoisePairs, 1, PngFilter::kSub},
                    FilterCase{"noise_twice", Picture::kNoise, 2, PngFilter::kSub},
                    FilterCase{"flat_once", Picture::kFlat, 1, PngFilter::kNone}),
    [](const auto& test_case) { return test_case.param.name; });

// A row under each filter: the filter byte, then the indices or their differences (mod
// 256, the first from zero).
TEST(FilterPngRow, WritesTheFilterByteAndTheRow) {
  const std::vector<std::uint8_t> indices = {5, 5, 9, 2, 255, 0};
  std::vector<std::uint8_t> row(indexed_png_row_bytes(static_cast<int>(indices.size())));
  filter_png_row(PngFilter::kNone, indices, row.data());
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 5, 5, 9, 2, 255, 0}));
  filter_png_row(PngFilter::kSub, indices, row.data());
  EXPECT_EQ(row, (std::vector<std::uint8_t>{1, 5, 0, 4, 249, 253, 1}));
}

}  // namespace
}  // namespace vorline::terminal
