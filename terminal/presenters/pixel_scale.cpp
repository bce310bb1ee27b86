#include "terminal/presenters/pixel_scale.h"

#include <algorithm>
#include <cstdlib>

#include "kit/screen.h"

namespace vorline::terminal {

namespace {

int ideal_sy(int sx) { return (sx * 12 + 5) / 10; }  // round(1.2 * sx)

// How far the shape of a sx x sy block is from 1.2, in units that keep the sums exact.
int shape_error(int sx, int sy) { return std::abs(10 * sy - 12 * sx) * 60 / sx; }

}  // namespace

PixelScale choose_pixel_scale(int avail_w, int avail_h) {
  avail_w = std::min(avail_w, kMaxDrawnPx);
  avail_h = std::min(avail_h, kMaxDrawnPx);
  if (avail_w < kit::kScreenWidth || avail_h < kit::kScreenHeight) return {};
  const int max_sx = avail_w / kit::kScreenWidth;
  auto fits = [&](int sx, int sy) {
    return kit::kScreenWidth * sx <= avail_w && kit::kScreenHeight * sy <= avail_h;
  };
  PixelScale best;
  for (int sx = max_sx; sx >= 1 && !best.fits(); --sx) {
    if (fits(sx, ideal_sy(sx))) best = {sx, ideal_sy(sx)};
  }
  if (!best.fits()) return {};
  const int bound = shape_error(best.sx, best.sy);
  for (int sx = best.sx; sx <= max_sx; ++sx) {
    for (int sy = sx; sy <= ideal_sy(sx); ++sy) {
      if (fits(sx, sy) && shape_error(sx, sy) <= bound && sx * sy > best.sx * best.sy) {
        best = {sx, sy};
      }
    }
  }
  return best;
}

}  // namespace vorline::terminal
