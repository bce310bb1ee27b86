#include "tone_placement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vorline::prep {
namespace {

// How much the whole picture counts beside a neighbourhood, per (neighbourhood spread /
// picture spread)^2. A busy neighbourhood (a face, the edge of a roof) is cut a little
// towards the whole picture's cuts, so that neighbouring boxes agree on what is bright; a
// quiet one (a sky, a wall) gets cuts within its own few levels, so its faint shading still
// shows. A box reads best cut for its own levels: on scripts/bench_textart.py's photos,
// 0.25 reads better by both measures than 6 (the whole picture counting as much as the
// neighbourhood when it is as busy), most on the faces (eye: astronaut 0.742 to 0.757,
// raccoon 0.738 to 0.761), and about as well as 0 and 0.5; a smooth gradient still rises
// without a tone stepping back (the table test's gradient).
constexpr double kBusyWeight = 0.25;

// The local cuts are fitted at the centres of a grid this many pixels apart, and every pixel
// takes the cuts of the four centres around it, weighted by how near each is: the cuts
// change smoothly over the picture, and the fits cost a few per box, not one per pixel.
constexpr int kGridStep = 8;

// A neighbourhood whose spread is not this many times its noise (how far pixels lie from
// their neighbours' mean, as a deviation) is flat with noise on it, and cutting it into four
// tones would draw the noise: it takes the wider picture's cuts instead, and the nearer its
// spread comes to that, the more the wider picture counts in its cuts. A picture that is
// flat with noise as a whole keeps its levels (the quarters).
constexpr double kNoiseMargin = 1.5;
// The noise is never taken as less than this, about the rounding of an 8-bit picture
// (a uniform error of half a grey step either way).
constexpr double kLeastNoise = 0.29 / 255.0;

// Below this spread of levels (the 2nd to the 98th percentile) nothing is cut: a region
// that flat is one tone (8-bit steps and a little noise, not shading).
constexpr double kLeastContrast = 0.03;

// A highlight or a deep shadow of a few pixels keeps a tone of its own: the brightest tone
// begins no higher than the level this share of the neighbourhood lies above, the darkest
// ends no lower than the level this share lies below.
constexpr double kExtremeShare = 0.005;

// The first fit spreads the output levels from the 2nd to the 98th percentile.
constexpr double kFirstFitClip = 0.02;
constexpr int kFitRounds = 16;

double bin_centre(int bin) { return (bin + 0.5) / kHistogramBins; }

double level_at_share(const Histogram& histogram, double total, double share) {
  double below = 0.0;
  for (int b = 0; b < kHistogramBins; ++b) {
    below += histogram[static_cast<std::size_t>(b)];
    if (below >= share * total) {
      return bin_centre(b);
    }
  }
  return bin_centre(kHistogramBins - 1);
}

std::array<float, 3> midpoints(const std::array<double, 4>& levels) {
  return {static_cast<float>((levels[0] + levels[1]) / 2),
          static_cast<float>((levels[1] + levels[2]) / 2),
          static_cast<float>((levels[2] + levels[3]) / 2)};
}

int tone_of(double level, const std::array<float, 3>& cut) {
  return static_cast<int>(level >= cut[0]) + static_cast<int>(level >= cut[1]) +
         static_cast<int>(level >= cut[2]);
}

// Sums over a width x height window centred on each value (clipped at the picture's edges),
// in place, by running sums along rows and then columns.
void box_sum(std::span<float> plane, Size size, int width, int height) {
  const auto w = static_cast<std::size_t>(size.width);
  const auto h = static_cast<std::size_t>(size.height);
  std::vector<double> prefix(std::max(w, h) + 1);
  const auto window = [&prefix](std::size_t i, std::size_t count, int extent) {
    const long first = static_cast<long>(i) - extent / 2;
    const long last = static_cast<long>(i) + (extent - 1) / 2;
    const auto lo = static_cast<std::size_t>(std::max(0L, first));
    const auto hi = static_cast<std::size_t>(std::min(static_cast<long>(count) - 1, last));
    return static_cast<float>(prefix[hi + 1] - prefix[lo]);
  };
  std::vector<float> line(std::max(w, h));
  for (std::size_t y = 0; y < h; ++y) {
    float* row = &plane[y * w];
    for (std::size_t x = 0; x < w; ++x) {
      prefix[x + 1] = prefix[x] + row[x];
    }
    for (std::size_t x = 0; x < w; ++x) {
      line[x] = window(x, w, width);
    }
    std::copy_n(line.begin(), w, row);
  }
  for (std::size_t x = 0; x < w; ++x) {
    for (std::size_t y = 0; y < h; ++y) {
      prefix[y + 1] = prefix[y] + plane[y * w + x];
    }
    for (std::size_t y = 0; y < h; ++y) {
      plane[y * w + x] = window(y, h, height);
    }
  }
}

// For every pixel, the histogram of its neighbourhood, each pixel counted by how many
// box-sized windows hold both (a box filter applied twice): bin b of pixel i is at
// b * count + i.
std::vector<float> neighbourhood_histograms(const std::vector<int>& bins, Size size) {
  const std::size_t count = bins.size();
  std::vector<float> planes(static_cast<std::size_t>(kHistogramBins) * count, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    planes[static_cast<std::size_t>(bins[i]) * count + i] = 1.0f;
  }
  for (std::size_t b = 0; b < static_cast<std::size_t>(kHistogramBins); ++b) {
    const std::span<float> plane(&planes[b * count], count);
    box_sum(plane, size, kNeighbourhoodWidth, kNeighbourhoodHeight);
    box_sum(plane, size, kNeighbourhoodWidth, kNeighbourhoodHeight);
  }
  return planes;
}

struct Spread {
  double mean = 0.0;
  double deviation = 0.0;
};

Spread spread_of(const Histogram& shares) {
  Spread s;
  for (int b = 0; b < kHistogramBins; ++b) {
    s.mean += shares[static_cast<std::size_t>(b)] * bin_centre(b);
  }
  double variance = 0.0;
  for (int b = 0; b < kHistogramBins; ++b) {
    const double d = bin_centre(b) - s.mean;
    variance += shares[static_cast<std::size_t>(b)] * d * d;
  }
  s.deviation = std::sqrt(variance);
  return s;
}

}  // namespace

int histogram_bin(float level) {
  return std::clamp(static_cast<int>(level * kHistogramBins), 0, kHistogramBins - 1);
}

namespace {

struct Fit {
  ToneCuts cuts;
  double quality = -1.0;  // covariance of level and ink over the ink's deviation
};

// One run of the fit from the given cuts: the least-squares fit level ~ a * ink + b over
// the histogram, each bin's ink that of the tone the cuts give it, then the cuts midway
// between the fitted levels, until they stay put. `shares` sums to 1.
Fit refine(const Histogram& shares, const std::array<double, 4>& ink, ToneCuts cuts) {
  Fit fit;
  for (int round = 0; round <= kFitRounds; ++round) {
    double sum_level = 0.0, sum_ink = 0.0, sum_cross = 0.0, sum_ink_squared = 0.0;
    for (int b = 0; b < kHistogramBins; ++b) {
      const double w = shares[static_cast<std::size_t>(b)];
      const double level = bin_centre(b);
      const double v = ink[static_cast<std::size_t>(tone_of(level, cuts.cut))];
      sum_level += w * level;
      sum_ink += w * v;
      sum_cross += w * level * v;
      sum_ink_squared += w * v * v;
    }
    const double variance = sum_ink_squared - sum_ink * sum_ink;
    const double covariance = sum_cross - sum_level * sum_ink;
    if (variance <= 1e-12 || covariance <= 0.0) {
      break;  // everything in one tone, or nothing rising: no better cuts from here
    }
    // The correlation with the levels, but for the levels' own spread, which is the same
    // for every set of cuts.
    const double quality = covariance / std::sqrt(variance);
    if (quality <= fit.quality + 1e-12) {
      break;
    }
    fit = {cuts, quality};
    const double a = covariance / variance;
    const double b0 = sum_level - a * sum_ink;
    std::array<double, 4> levels{};
    for (std::size_t k = 0; k < levels.size(); ++k) {
      levels[k] = a * ink[k] + b0;
    }
    cuts.cut = midpoints(levels);
  }
  return fit;
}

// The neighbourhoods are summed over blocks of this many pixels each way: the planes of
// blocks are small enough for one a histogram bin, and the neighbourhood's edges move by
// whole blocks, which its soft weighting hardly notices.
constexpr std::size_t kBlock = 4;
static_assert(kGridStep % kBlock == 0);

// kLocal: cuts fitted at every grid centre to its neighbourhood, the wider picture counting
// as the neighbourhood is busy or flat with noise, and each pixel cut by the cuts of the
// four centres around it.
void place_local_tones(std::span<float> levels, const std::vector<int>& bins, Size size,
                       const Histogram& whole, const std::array<double, 4>& tone_ink) {
  const auto w = static_cast<std::size_t>(size.width);
  const auto h = static_cast<std::size_t>(size.height);
  const std::size_t bw = (w + kBlock - 1) / kBlock;
  const std::size_t bh = (h + kBlock - 1) / kBlock;

  // Per block: the pixels in each bin, how many pixels, and their noise: how far each lies
  // from the mean of its two neighbours across and down (the second difference, which a
  // smooth gradient leaves near 0), as a deviation: the mean size of a second difference
  // of Gaussian noise is sqrt(12 / pi) of its deviation, and there are two of them.
  constexpr float kToDeviation = 0.5f / 1.95441f;
  std::vector<float> bin_blocks(static_cast<std::size_t>(kHistogramBins) * bw * bh, 0.0f);
  std::vector<float> pixel_blocks(bw * bh, 0.0f);
  std::vector<float> noise_blocks(bw * bh, 0.0f);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t block = (y / kBlock) * bw + x / kBlock;
      const float v = levels[y * w + x];
      const float left = x > 0 ? levels[y * w + x - 1] : v;
      const float right = x + 1 < w ? levels[y * w + x + 1] : v;
      const float up = y > 0 ? levels[(y - 1) * w + x] : v;
      const float down = y + 1 < h ? levels[(y + 1) * w + x] : v;
      bin_blocks[static_cast<std::size_t>(bins[y * w + x]) * bw * bh + block] += 1.0f;
      pixel_blocks[block] += 1.0f;
      noise_blocks[block] +=
          kToDeviation * (std::abs(left + right - 2.0f * v) + std::abs(up + down - 2.0f * v));
    }
  }
  // Each block plane summed over the neighbourhood in blocks, twice, as for single pixels.
  const Size blocks{static_cast<int>(bw), static_cast<int>(bh)};
  constexpr int kBlocksWide = (kNeighbourhoodWidth + 1) / static_cast<int>(kBlock);
  constexpr int kBlocksHigh = kNeighbourhoodHeight / static_cast<int>(kBlock);
  const auto neighbourhoods = [&blocks](std::span<float> plane) {
    box_sum(plane, blocks, kBlocksWide, kBlocksHigh);
    box_sum(plane, blocks, kBlocksWide, kBlocksHigh);
  };
  for (std::size_t b = 0; b < static_cast<std::size_t>(kHistogramBins); ++b) {
    neighbourhoods(std::span<float>(&bin_blocks[b * bw * bh], bw * bh));
  }
  neighbourhoods(pixel_blocks);
  neighbourhoods(noise_blocks);

  const double picture_deviation = spread_of(whole).deviation;
  double noise_total = 0.0;
  double pixel_total = 0.0;
  for (std::size_t i = 0; i < noise_blocks.size(); ++i) {
    noise_total += noise_blocks[i];
    pixel_total += pixel_blocks[i];
  }
  const double picture_noise = std::max(kLeastNoise, noise_total / pixel_total);
  const ToneCuts wider =
      picture_deviation > kNoiseMargin * picture_noise ? fit_cuts(whole, tone_ink) : ToneCuts{};
  const std::size_t grid_w = (w + kGridStep - 1) / kGridStep + 1;
  const std::size_t grid_h = (h + kGridStep - 1) / kGridStep + 1;
  std::vector<ToneCuts> grid(grid_w * grid_h);
  Histogram local{};
  for (std::size_t gy = 0; gy < grid_h; ++gy) {
    for (std::size_t gx = 0; gx < grid_w; ++gx) {
      const std::size_t bx = std::min(bw - 1, gx * (kGridStep / kBlock));
      const std::size_t by = std::min(bh - 1, gy * (kGridStep / kBlock));
      const std::size_t block = by * bw + bx;
      double total = 0.0;
      for (std::size_t b = 0; b < local.size(); ++b) {
        local[b] = bin_blocks[b * bw * bh + block];
        total += local[b];
      }
      ToneCuts& cuts = grid[gy * grid_w + gx];
      if (!(total > 0.0)) {
        cuts = wider;
        continue;
      }
      for (double& v : local) {
        v /= total;
      }
      const double pixel_noise =
          std::max(kLeastNoise, static_cast<double>(noise_blocks[block] / pixel_blocks[block]));
      const double deviation = spread_of(local).deviation;
      const double noise_share = kNoiseMargin * pixel_noise / std::max(deviation, 1e-9);
      if (noise_share >= 1.0) {
        cuts = wider;
        continue;
      }
      const double ratio = picture_deviation > 0.0 ? deviation / picture_deviation : 0.0;
      const double weight =
          kBusyWeight * ratio * ratio + noise_share * noise_share * noise_share * noise_share;
      for (std::size_t b = 0; b < local.size(); ++b) {
        local[b] += weight * whole[b];
      }
      cuts = fit_cuts(local, tone_ink);
    }
  }

  // Each pixel between its four grid centres.
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t gy = y / kGridStep;
    const float fy = static_cast<float>(y % kGridStep) / kGridStep;
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t gx = x / kGridStep;
      const float fx = static_cast<float>(x % kGridStep) / kGridStep;
      const ToneCuts& a = grid[gy * grid_w + gx];
      const ToneCuts& b = grid[gy * grid_w + gx + 1];
      const ToneCuts& c = grid[(gy + 1) * grid_w + gx];
      const ToneCuts& d = grid[(gy + 1) * grid_w + gx + 1];
      ToneCuts cuts;
      for (std::size_t k = 0; k < cuts.cut.size(); ++k) {
        const float top = a.cut[k] + (b.cut[k] - a.cut[k]) * fx;
        const float bottom = c.cut[k] + (d.cut[k] - c.cut[k]) * fx;
        cuts.cut[k] = top + (bottom - top) * fy;
      }
      levels[y * w + x] = level_in_tones(levels[y * w + x], cuts);
    }
  }
}

}  // namespace

ToneCuts fit_cuts(const Histogram& histogram, const std::array<double, 4>& tone_ink) {
  double total = 0.0;
  for (const double w : histogram) {
    total += w;
  }
  std::array<double, 4> ink = tone_ink;
  if (!(ink[3] > ink[0])) {
    ink = {0.0, 1.0, 2.0, 3.0};  // characters of one ink: tones evenly spaced instead
  }
  if (!(total > 0.0)) {
    return {};
  }
  const double low = level_at_share(histogram, total, kFirstFitClip);
  const double high = level_at_share(histogram, total, 1.0 - kFirstFitClip);
  if (high - low < kLeastContrast) {
    return {};  // one level, or nearly: nothing to cut, and it keeps its own tone
  }
  Histogram shares = histogram;
  for (double& w : shares) {
    w /= total;
  }
  // The fit finds the best cuts near where it starts, not always the best of all; it starts
  // from the output levels spread in proportion to the ink between the 2nd and the 98th
  // percentile. Starting elsewhere as well and keeping the better fit of each neighbourhood
  // finds better cuts for some, but neighbouring pixels then take different ones, and the
  // boxes read worse (scripts/bench_textart.py): one start keeps the cuts changing smoothly
  // over the picture.
  std::array<double, 4> spread{};
  for (std::size_t k = 0; k < spread.size(); ++k) {
    spread[k] = low + (high - low) * (ink[k] - ink[0]) / (ink[3] - ink[0]);
  }
  Fit best = refine(shares, ink, ToneCuts{midpoints(spread)});
  if (!(best.quality > 0.0)) {
    return {};
  }
  // The fit saw each level as its bin's centre: the cuts move to the bin edges, so that a
  // level gets the tone its bin got.
  for (float& cut : best.cuts.cut) {
    cut = std::ceil(cut * kHistogramBins - 0.5f) / kHistogramBins;
  }
  // The few brightest and darkest pixels in tones of their own, where the fit, counting
  // pixels, would give them to a tone of many: when they stand apart from the rest (a
  // highlight, not the top of a gradient, whose cuts would then move with it).
  const float bin = 1.0f / kHistogramBins;
  const double top = level_at_share(histogram, total, 1.0 - kExtremeShare);
  const double bottom = level_at_share(histogram, total, kExtremeShare);
  if (top - high > kLeastContrast) {
    best.cuts.cut[2] =
        std::max(std::min(best.cuts.cut[2], static_cast<float>(top) - bin / 2), best.cuts.cut[1]);
  }
  if (low - bottom > kLeastContrast) {
    best.cuts.cut[0] = std::min(std::max(best.cuts.cut[0], static_cast<float>(bottom) + bin / 2),
                                best.cuts.cut[1]);
  }
  return best.cuts;
}

float tone_level(int tone, float place) {
  const float within = std::clamp(place, 0.0f, 1.0f) * (kIndicesPerTone - 1);
  return (static_cast<float>(tone * kIndicesPerTone) + within) / 255.0f;
}

float level_in_tones(float level, const ToneCuts& cuts) {
  const int tone = tone_of(level, cuts.cut);
  const float low = tone == 0 ? 0.0f : cuts.cut[static_cast<std::size_t>(tone - 1)];
  const float high = tone == 3 ? 1.0f : cuts.cut[static_cast<std::size_t>(tone)];
  const float place = high > low ? (level - low) / (high - low) : 0.0f;
  return tone_level(tone, place);
}

void place_tones(std::span<float> levels, Size size, ToneMethod method,
                 const std::array<double, 4>& tone_ink) {
  const std::size_t count = levels.size();
  if (count == 0) {
    return;
  }
  std::vector<int> bins(count);
  Histogram whole{};
  for (std::size_t i = 0; i < count; ++i) {
    bins[i] = histogram_bin(levels[i]);
    whole[static_cast<std::size_t>(bins[i])] += 1.0 / static_cast<double>(count);
  }
  if (method == ToneMethod::kGlobal) {
    const ToneCuts cuts = fit_cuts(whole, tone_ink);
    for (float& v : levels) {
      v = level_in_tones(v, cuts);
    }
    return;
  }

  if (method == ToneMethod::kLocal) {
    place_local_tones(levels, bins, size, whole, tone_ink);
    return;
  }

  // Quartiles: each pixel's rank in its own neighbourhood.
  const std::vector<float> planes = neighbourhood_histograms(bins, size);
  Histogram local{};
  for (std::size_t i = 0; i < count; ++i) {
    double total = 0.0;
    for (std::size_t b = 0; b < local.size(); ++b) {
      local[b] = planes[b * count + i];
      total += local[b];
    }
    for (double& w : local) {
      w /= total;
    }
    const int own = bins[i];
    // The pixel's rank in its neighbourhood, its place within its own bin counted too.
    double below = 0.0;
    for (int b = 0; b < own; ++b) {
      below += local[static_cast<std::size_t>(b)];
    }
    const double in_bin = static_cast<double>(levels[i]) * kHistogramBins - own;
    const double rank = std::clamp(below + local[static_cast<std::size_t>(own)] * in_bin, 0.0, 1.0);
    const int tone = std::min(3, static_cast<int>(rank * 4.0));
    levels[i] = tone_level(tone, static_cast<float>(rank * 4.0 - tone));
  }
}

}  // namespace vorline::prep
