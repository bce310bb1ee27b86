#include "terminal/geometry/pixel_scale.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace vorline::terminal {

namespace {

// A pixel's height over its width on the old screen (kit::kPixelAspect, 1.2) as a fraction:
// a 4:3 picture of 320 x 200 pixels.
constexpr long long kAspectNum = 3LL * kit::kScreenWidth;
constexpr long long kAspectDen = 4LL * kit::kScreenHeight;

// The mean height down / per, reduced: the pattern then repeats every `per` rows.
PixelScale reduced(int sx, int down, int per) {
  const int g = std::gcd(down, per);
  return {sx, down / g, per / g};
}

}  // namespace

int PixelScale::shape_error_basis_points() const {
  if (!fits()) {
    return 0;
  }
  // |down / per / sx / aspect - 1|
  const long long num = std::llabs(kAspectDen * down - kAspectNum * sx * per) * 10000;
  const long long den = kAspectNum * sx * per;
  return static_cast<int>((num + den / 2) / den);
}

PixelScale choose_pixel_scale(int avail_w, int avail_h) {
  avail_w = std::min(avail_w, kMaxDrawnPx);
  avail_h = std::min(avail_h, kMaxDrawnPx);
  if (avail_w < kit::kScreenWidth || avail_h < kit::kScreenHeight) {
    return {};
  }
  PixelScale scale;
  for (int sx = avail_w / kit::kScreenWidth; sx >= 1; --sx) {
    // The old screen's shape exactly (1.2 sx, 240 sx pixels for the 200 rows); where that is
    // too tall, the rows take the whole height.
    scale = reduced(sx, static_cast<int>(kAspectNum) * sx, static_cast<int>(kAspectDen));
    if (scale.height_px() > avail_h) {
      scale = reduced(sx, avail_h, kit::kScreenHeight);
    }
    if (scale.shape_error_basis_points() <= kMaxShapeErrorBasisPoints) {
      break;
    }
  }
  return scale;
}

}  // namespace vorline::terminal
