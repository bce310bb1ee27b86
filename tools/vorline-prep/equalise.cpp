/*
 * Remaps each pixel's level to its rank among the pixels around it. One pass over the picture
 * counts a histogram per tile, clipped_ranks turns each into cumulative shares, and a second pass
 * overwrites the levels in place. All histograms must be finished before the first level changes;
 * after that a pixel needs only its own old value.
 */
#include "equalise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "tone_placement.h"

namespace vorline::prep {
namespace {

// A tile's clipped histogram as the share of its pixels below each bin and in it.
struct TileRanks {
  Histogram below{};
  Histogram in{};
  double rank(float level) const {
    const int bin = histogram_bin(level);
    const auto b = static_cast<std::size_t>(bin);
    // Pixels count as spread evenly over their bin, so two levels in one bin can still get
    // different ranks.
    const double in_bin = std::clamp(static_cast<double>(level) * kHistogramBins - bin, 0.0, 1.0);
    return below[b] + in[b] * in_bin;
  }
};

TileRanks clipped_ranks(Histogram counts) {
  double total = 0.0;
  for (const double c : counts) {
    total += c;
  }
  TileRanks ranks;
  // A tile with no pixels keeps all-zero ranks; the divisions below need a positive total.
  if (!(total > 0.0)) {
    return ranks;
  }
  const double limit = kEqualiseClip * total / kHistogramBins;
  double excess = 0.0;
  for (double& c : counts) {
    excess += std::max(0.0, c - limit);
    c = std::min(c, limit);
  }
  double below = 0.0;
  for (std::size_t b = 0; b < counts.size(); ++b) {
    // The clipped excess goes to all bins alike, so the shares still add up to 1. If one of n bins
    // held everything, it keeps 2/n and each bin, itself included, gains (1 - 2/n)/n.
    const double share = (counts[b] + excess / kHistogramBins) / total;
    ranks.below[b] = below;
    ranks.in[b] = share;
    below += share;
  }
  return ranks;
}

// Where a pixel lies between the centres of the tiles along one axis: the two tiles and the
// weight of the second.
struct Between {
  int first = 0;
  int second = 0;
  double weight = 0.0;
};

Between between(int position, int length, int tiles) {
  const double tile = static_cast<double>(length) / tiles;
  // Counted in tiles from the first tile's centre. With 160 pixels and 2 tiles, position 100 gives
  // 100.5 / 80 - 0.5 = 0.756: tiles 0 and 1, the second weighing 0.756. Position 0 gives -0.494,
  // which the clamps turn into tile 0 alone.
  const double at = (position + 0.5) / tile - 0.5;
  const int first = std::clamp(static_cast<int>(std::floor(at)), 0, tiles - 1);
  const int second = std::min(first + 1, tiles - 1);
  return {first, second, std::clamp(at - first, 0.0, 1.0)};
}

}  // namespace

void equalise_tiles(std::span<float> levels, Size size) {
  const int across =
      std::max(1, static_cast<int>(std::lround(size.width / double{kNeighbourhoodWidth})));
  const int down =
      std::max(1, static_cast<int>(std::lround(size.height / double{kNeighbourhoodHeight})));
  const auto width = static_cast<std::size_t>(size.width);
  std::vector<Histogram> counts(static_cast<std::size_t>(across * down), Histogram{});
  for (int y = 0; y < size.height; ++y) {
    const int ty = y * down / size.height;
    for (int x = 0; x < size.width; ++x) {
      const int tx = x * across / size.width;
      const float v = levels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
      counts[static_cast<std::size_t>(ty * across + tx)]
            [static_cast<std::size_t>(histogram_bin(v))] += 1.0;
    }
  }
  std::vector<TileRanks> ranks;
  ranks.reserve(counts.size());
  for (const Histogram& c : counts) {
    ranks.push_back(clipped_ranks(c));
  }
  const auto tile = [&ranks, across](int tx, int ty) -> const TileRanks& {
    return ranks[static_cast<std::size_t>(ty * across + tx)];
  };
  for (int y = 0; y < size.height; ++y) {
    const Between v = between(y, size.height, down);
    for (int x = 0; x < size.width; ++x) {
      const Between h = between(x, size.width, across);
      float& level = levels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
      const double top = (1.0 - h.weight) * tile(h.first, v.first).rank(level) +
                         h.weight * tile(h.second, v.first).rank(level);
      const double bottom = (1.0 - h.weight) * tile(h.first, v.second).rank(level) +
                            h.weight * tile(h.second, v.second).rank(level);
      const double rank = std::clamp((1.0 - v.weight) * top + v.weight * bottom, 0.0, 1.0);
      // Rank 0.6 gives 2.4: tone 2 and fraction 0.4. Rank 1.0 would give tone 4, so it is held at
      // tone 3 with fraction 1.
      const int tone = std::min(3, static_cast<int>(rank * 4.0));
      level = tone_level(tone, static_cast<float>(rank * 4.0 - tone));
    }
  }
}

}  // namespace vorline::prep
