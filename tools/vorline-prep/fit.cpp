#include "fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "kit/screen.h"

namespace vorline::prep {
namespace {

int clamped_round(double value, int limit) {
  return std::clamp(static_cast<int>(std::lround(value)), 1, limit);
}

// The share of each source pixel in each target pixel along one axis.
struct Tap {
  int source = 0;
  float weight = 0.0f;
};

struct AxisTaps {
  std::vector<std::size_t> first;  // target i uses taps[first[i] .. first[i + 1])
  std::vector<Tap> taps;
};

AxisTaps axis_taps(int from, int to) {
  AxisTaps axis;
  axis.first.reserve(static_cast<std::size_t>(to) + 1);
  const double scale = static_cast<double>(from) / static_cast<double>(to);
  for (int i = 0; i < to; ++i) {
    axis.first.push_back(axis.taps.size());
    const double begin = i * scale;
    const double end = (i + 1) * scale;
    const int first = static_cast<int>(std::floor(begin));
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int s = first; s <= last; ++s) {
      const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
      if (covered > 0.0) {
        axis.taps.push_back({s, static_cast<float>(covered / scale)});
      }
    }
  }
  axis.first.push_back(axis.taps.size());
  return axis;
}

}  // namespace

Size fit_to_screen(int width, int height, bool enlarge) {
  // On the screen the picture is width * s columns and height * s / 1.2 rows; the largest s
  // that fits both ways.
  const double by_width = static_cast<double>(vorline::kit::kScreenWidth) / width;
  const double by_height = vorline::kit::kScreenHeight * kPixelAspect / height;
  double scale = std::min(by_width, by_height);
  if (!enlarge) {
    scale = std::min(scale, 1.0);
  }
  return {clamped_round(width * scale, vorline::kit::kScreenWidth),
          clamped_round(height * scale / kPixelAspect, vorline::kit::kScreenHeight)};
}

Point centred_origin(Size size) {
  return {(vorline::kit::kScreenWidth - size.width) / 2,
          (vorline::kit::kScreenHeight - size.height) / 2};
}

std::vector<float> resample_area(std::span<const float> source, Size from, Size to) {
  const AxisTaps across = axis_taps(from.width, to.width);
  const AxisTaps down = axis_taps(from.height, to.height);
  const auto from_w = static_cast<std::size_t>(from.width);
  const auto to_w = static_cast<std::size_t>(to.width);

  // Rows first: every source row shrinks or grows to the target width.
  std::vector<float> rows(static_cast<std::size_t>(from.height) * to_w);
  for (std::size_t y = 0; y < static_cast<std::size_t>(from.height); ++y) {
    const float* in = source.data() + y * from_w;
    float* out = rows.data() + y * to_w;
    for (std::size_t x = 0; x < to_w; ++x) {
      double sum = 0.0;
      for (std::size_t t = across.first[x]; t < across.first[x + 1]; ++t) {
        sum += static_cast<double>(across.taps[t].weight) *
               in[static_cast<std::size_t>(across.taps[t].source)];
      }
      out[x] = static_cast<float>(sum);
    }
  }

  // Then columns.
  std::vector<float> result(static_cast<std::size_t>(to.height) * to_w);
  for (std::size_t y = 0; y < static_cast<std::size_t>(to.height); ++y) {
    float* out = result.data() + y * to_w;
    for (std::size_t t = down.first[y]; t < down.first[y + 1]; ++t) {
      const float weight = down.taps[t].weight;
      const float* in = rows.data() + static_cast<std::size_t>(down.taps[t].source) * to_w;
      for (std::size_t x = 0; x < to_w; ++x) {
        out[x] += weight * in[x];
      }
    }
  }
  return result;
}

}  // namespace vorline::prep

namespace vorline::prep {

void average_row_pairs(std::span<float> values, Size size) {
  const auto width = static_cast<std::size_t>(size.width);
  for (std::size_t y = 0; y + 1 < static_cast<std::size_t>(size.height); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      float& v = values[y * width + x];
      v = (v + values[(y + 1) * width + x]) / 2.0f;
    }
  }
}

}  // namespace vorline::prep
