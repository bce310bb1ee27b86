/*
 * Scales a picture's dimensions to the screen, centres the result, and reworks pixel data:
 * resample_area feeds AreaResampler row by row from the top, and average_row_pairs blends
 * neighbouring rows in place.
 */
#include "fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "kit/screen.h"
#include "resample.h"

namespace vorline::prep {
namespace {

int clamped_round(double value, int limit) {
  return std::clamp(static_cast<int>(std::lround(value)), 1, limit);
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
  // A 100 x 60 picture without enlarging has scale 1 and becomes 100 x 50. At 4000 x 1 the height
  // comes to 0.07, which clamped_round lifts to 1.
  return {clamped_round(width * scale, vorline::kit::kScreenWidth),
          clamped_round(height * scale / kPixelAspect, vorline::kit::kScreenHeight)};
}

Point centred_origin(Size size) {
  // An odd spare column or row falls to the right or the bottom.
  return {(vorline::kit::kScreenWidth - size.width) / 2,
          (vorline::kit::kScreenHeight - size.height) / 2};
}

std::vector<float> resample_area(std::span<const float> source, Size from, Size to) {
  AreaResampler resampler(from, to);
  const auto width = static_cast<std::size_t>(from.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(from.height); ++y) {
    resampler.add_row(source.subspan(y * width, width));
  }
  return resampler.take_result();
}

}  // namespace vorline::prep

namespace vorline::prep {

void average_row_pairs(std::span<float> values, Size size) {
  const auto width = static_cast<std::size_t>(size.width);
  for (std::size_t y = 0; y + 1 < static_cast<std::size_t>(size.height); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      float& v = values[y * width + x];
      // Going downwards, the row below still holds its old values: rows of 2, 4, 8 become 3, 6, 8.
      v = (v + values[(y + 1) * width + x]) / 2.0f;
    }
  }
}

}  // namespace vorline::prep
