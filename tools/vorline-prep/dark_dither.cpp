#include "dark_dither.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bands.h"
#include "parity_diffusion.h"
#include "tone_placement.h"

namespace vorline::prep {
namespace {

// The neighbourhoods' means are measured on blocks of this many pixels each way: they change
// slowly across a picture, and a 320 x 200 picture then has 4,000 neighbourhoods to sum, not
// 64,000.
constexpr int kBlock = 4;

// What a neighbourhood holds of the two darkest tones.
struct DarkSums {
  double count0 = 0.0;
  double light0 = 0.0;
  double count1 = 0.0;
  double light1 = 0.0;

  DarkSums& operator+=(const DarkSums& o) {
    count0 += o.count0;
    light0 += o.light0;
    count1 += o.count1;
    light1 += o.light1;
    return *this;
  }
  DarkSums& operator-=(const DarkSums& o) {
    count0 -= o.count0;
    light0 -= o.light0;
    count1 -= o.count1;
    light1 -= o.light1;
    return *this;
  }
};

// The two tones' mean light in each block's neighbourhood; a mean of no pixels is negative.
struct BlockMeans {
  int columns = 0;
  std::vector<float> mean0;
  std::vector<float> mean1;
};

BlockMeans neighbourhood_means(std::span<const float> light,
                               std::span<const std::uint8_t> tone_indices, Size size) {
  const int columns = (size.width + kBlock - 1) / kBlock;
  const int rows = (size.height + kBlock - 1) / kBlock;
  const auto stride = static_cast<std::size_t>(columns) + 1;
  // Sums over the blocks above and to the left of each corner.
  std::vector<DarkSums> corner(stride * (static_cast<std::size_t>(rows) + 1));
  const auto at = [stride](int column, int row) {
    return static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column);
  };
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
                            static_cast<std::size_t>(x);
      DarkSums& block = corner[at(x / kBlock + 1, y / kBlock + 1)];
      const int tone = tone_indices[i] / kIndicesPerTone;
      if (tone == 0) {
        block.count0 += 1.0;
        block.light0 += light[i];
      } else if (tone == 1) {
        block.count1 += 1.0;
        block.light1 += light[i];
      }
    }
  }
  for (int row = 1; row <= rows; ++row) {
    DarkSums across;
    for (int column = 1; column <= columns; ++column) {
      across += corner[at(column, row)];
      corner[at(column, row)] = corner[at(column, row - 1)];
      corner[at(column, row)] += across;
    }
  }
  const int wide = (kNeighbourhoodWidth + kBlock / 2) / kBlock;
  const int tall = (kNeighbourhoodHeight + kBlock / 2) / kBlock;
  BlockMeans means{columns, {}, {}};
  for (int row = 0; row < rows; ++row) {
    const int r0 = std::max(0, std::min(row - tall / 2, rows - tall));
    const int r1 = std::min(rows, r0 + tall);
    for (int column = 0; column < columns; ++column) {
      const int c0 = std::max(0, std::min(column - wide / 2, columns - wide));
      const int c1 = std::min(columns, c0 + wide);
      DarkSums sums = corner[at(c1, r1)];
      sums -= corner[at(c0, r1)];
      sums -= corner[at(c1, r0)];
      sums += corner[at(c0, r0)];
      means.mean0.push_back(sums.count0 > 0.5 ? static_cast<float>(sums.light0 / sums.count0)
                                              : -1.0f);
      means.mean1.push_back(sums.count1 > 0.5 ? static_cast<float>(sums.light1 / sums.count1)
                                              : -1.0f);
    }
  }
  return means;
}

}  // namespace

void dither_dark_tones(std::vector<float> light, std::span<std::uint8_t> tone_indices, Size size) {
  const auto width = static_cast<std::size_t>(size.width);
  const auto tone_at = [&](std::size_t i) { return tone_indices[i] / kIndicesPerTone; };
  const BlockMeans means = neighbourhood_means(light, tone_indices, size);

  // How far each dark pixel lies from the darkest tone towards the next, 0 ... 1; below 0
  // for pixels that are not to be mixed. Each pixel's light is read once, so the share takes
  // its place.
  std::vector<float>& share = light;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
      const float here = light[i];
      share[i] = -1.0f;
      if (tone_at(i) > 1) {
        continue;
      }
      const std::size_t block = static_cast<std::size_t>(y / kBlock * means.columns + x / kBlock);
      const float mean0 = means.mean0[block];
      const float mean1 = means.mean1[block];
      const float gap = mean1 - mean0;
      if (mean0 < 0.0f || mean1 < 0.0f || !(gap > 1e-6f)) {
        continue;
      }
      const float from = mean0 + kDarkDitherMargin * gap;
      const float span = (1.0f - 2.0f * kDarkDitherMargin) * gap;
      share[i] = std::clamp((here - from) / span, 0.0f, 1.0f);
    }
  }

  // Floyd and Steinberg within each parity's rows, the error passed only between pixels
  // that are mixed.
  diffuse_by_parity(
      size, [&share](std::size_t i) { return share[i] >= 0.0f; },
      [&](std::size_t i, float passed) {
        const float wanted = share[i] + passed;
        const int tone = wanted >= 0.5f ? 1 : 0;
        if (tone != tone_at(i)) {
          tone_indices[i] =
              static_cast<std::uint8_t>(tone == 1 ? kIndicesPerTone : kIndicesPerTone - 1);
        }
        return wanted - static_cast<float>(tone);
      });
}

}  // namespace vorline::prep
