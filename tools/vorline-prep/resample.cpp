/*
 * Averages a picture's areas into a target of another size while its rows arrive. The constructor
 * works out the taps for both axes and regroups the vertical ones by source row, so that add_row
 * can add each incoming row straight into the target rows it touches. The target starts at zero
 * and builds up by addition, so it is complete only after from.height rows, given in source order.
 */
#include "resample.h"

#include <algorithm>
#include <cmath>

namespace vorline::prep {

// From 5 pixels to 2 the scale is 2.5: target 0 takes sources 0, 1 and 2 with weights 0.4, 0.4 and
// 0.2, target 1 takes 2, 3 and 4 with 0.2, 0.4 and 0.4.
AxisTaps axis_taps(int from, int to) {
  AxisTaps axis;
  axis.first.reserve(static_cast<std::size_t>(to) + 1);
  const double scale = static_cast<double>(from) / static_cast<double>(to);
  for (int i = 0; i < to; ++i) {
    axis.first.push_back(axis.taps.size());
    const double begin = i * scale;
    const double end = (i + 1) * scale;
    const int first = static_cast<int>(std::floor(begin));
    // Rounding can push end just past from, so the last source is capped at the final pixel.
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int s = first; s <= last; ++s) {
      const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
      if (covered > 0.0) {
        axis.taps.push_back({s, static_cast<float>(covered / scale)});
      }
    }
  }
  // The closing entry lets the last target find the end of its taps like the others.
  axis.first.push_back(axis.taps.size());
  return axis;
}

AreaResampler::AreaResampler(Size from, Size to)
    : from_(from),
      to_(to),
      across_(axis_taps(from.width, to.width)),
      row_(static_cast<std::size_t>(to.width)),
      result_(static_cast<std::size_t>(to.width) * static_cast<std::size_t>(to.height)) {
  // The down taps turned around: by source row instead of by target row. Target rows are
  // visited in order, so each source row lists its targets in order too.
  const AxisTaps down = axis_taps(from.height, to.height);
  std::vector<std::size_t> count(static_cast<std::size_t>(from.height) + 1, 0);
  for (const AxisTap& t : down.taps) {
    ++count[static_cast<std::size_t>(t.source) + 1];
  }
  for (std::size_t s = 1; s < count.size(); ++s) {
    count[s] += count[s - 1];
  }
  // Saved before the loop below uses count as write positions and moves them on. With 5 rows to 2
  // this holds 0, 1, 2, 4, 5, 6: source row 2 feeds both targets.
  down_first_ = count;
  down_taps_.resize(down.taps.size());
  for (std::size_t y = 0; y < static_cast<std::size_t>(to.height); ++y) {
    for (std::size_t t = down.first[y]; t < down.first[y + 1]; ++t) {
      const auto s = static_cast<std::size_t>(down.taps[t].source);
      down_taps_[count[s]++] = {static_cast<int>(y), down.taps[t].weight};
    }
  }
}

void AreaResampler::add_row(std::span<const float> row) {
  if (next_row_ >= from_.height) {
    return;
  }
  const auto to_w = static_cast<std::size_t>(to_.width);
  for (std::size_t x = 0; x < to_w; ++x) {
    double sum = 0.0;
    for (std::size_t t = across_.first[x]; t < across_.first[x + 1]; ++t) {
      sum += static_cast<double>(across_.taps[t].weight) *
             row[static_cast<std::size_t>(across_.taps[t].source)];
    }
    row_[x] = static_cast<float>(sum);
  }
  const auto s = static_cast<std::size_t>(next_row_);
  for (std::size_t t = down_first_[s]; t < down_first_[s + 1]; ++t) {
    const float weight = down_taps_[t].weight;
    float* out = result_.data() + static_cast<std::size_t>(down_taps_[t].source) * to_w;
    for (std::size_t x = 0; x < to_w; ++x) {
      out[x] += weight * row_[x];
    }
  }
  ++next_row_;
}

}  // namespace vorline::prep
