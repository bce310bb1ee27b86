#pragma once
// Area-averaging resampling fed one source row at a time, so that a picture of any height is
// shrunk while only one of its rows is held: the rows come from a decoder as it reads them.

#include <cstddef>
#include <span>
#include <vector>

#include "fit.h"

namespace vorline::prep {

// The share of each source pixel in each target pixel along one axis.
struct AxisTap {
  int source = 0;
  float weight = 0.0f;
};

struct AxisTaps {
  std::vector<std::size_t> first;  // target i uses taps[first[i] .. first[i + 1])
  std::vector<AxisTap> taps;
};

// The taps of a box filter from `from` pixels to `to` (both positive): each target pixel
// covers from / to source pixels, a partly covered one counting by the part covered.
AxisTaps axis_taps(int from, int to);

// Each target pixel becomes the mean of the source area it covers, as resample_area
// computes it, to the last bit: a row is resampled across first, then added into the
// target rows it covers, in the order of the source rows.
class AreaResampler {
 public:
  AreaResampler(Size from, Size to);

  // The next source row: from.width values.
  void add_row(std::span<const float> row);
  int rows_added() const { return next_row_; }

  // The target picture, to.width * to.height values, once every source row was added.
  std::vector<float> take_result() { return std::move(result_); }

 private:
  Size from_;
  Size to_;
  AxisTaps across_;
  // For each source row, the target rows it adds into and with what weight, in target order.
  std::vector<std::size_t> down_first_;
  std::vector<AxisTap> down_taps_;  // source holds the target row here
  std::vector<float> row_;          // the source row resampled across
  std::vector<float> result_;
  int next_row_ = 0;
};

}  // namespace vorline::prep
