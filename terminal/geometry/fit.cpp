/*
 * Fits a shape into a grid by letting either the width or the height limit it, and converts
 * between cells and half-cell sub-pixels around that fit.
 */
#include "terminal/geometry/fit.h"

#include <algorithm>
#include <cmath>

namespace vorline::terminal {

kit::Rect fit_centred(int grid_w, int grid_h, double unit_w, double unit_h, double aspect) {
  // The negated comparisons also turn away NaN, which `<= 0.0` would let through.
  if (grid_w <= 0 || grid_h <= 0 || !(unit_w > 0.0) || !(unit_h > 0.0) || !(aspect > 0.0)) {
    return {};
  }
  // Try the full width first; when the height that needs does not fit, the height limits.
  const double h_for_full_width = static_cast<double>(grid_w) * unit_w / aspect / unit_h;
  int w = grid_w;
  int h = grid_h;
  // On an 80 x 50 grid of square units at 4:3, full width needs 60 rows, so the height limits:
  // 66.7 rounds to 67 columns, with 6 left free on the left and 7 on the right.
  if (h_for_full_width <= static_cast<double>(grid_h) + 0.5) {
    h = static_cast<int>(std::clamp(std::lround(h_for_full_width), 1L, static_cast<long>(grid_h)));
  } else {
    const double w_for_full_height = static_cast<double>(grid_h) * unit_h * aspect / unit_w;
    w = static_cast<int>(std::clamp(std::lround(w_for_full_height), 1L, static_cast<long>(grid_w)));
  }
  return {(grid_w - w) / 2, (grid_h - h) / 2, w, h};
}

CellShape cell_shape(const CellGeometry& geometry) {
  if (geometry.cell_px_w > 0 && geometry.cell_px_h > 0) {
    return {static_cast<double>(geometry.cell_px_w), static_cast<double>(geometry.cell_px_h)};
  }
  return {};
}

kit::Rect fit_half_blocks(const CellGeometry& geometry) {
  const CellShape cell = cell_shape(geometry);
  if (geometry.cols <= 0 || geometry.rows <= 0) {
    return {};
  }
  return fit_centred(geometry.cols, 2 * geometry.rows, cell.w, cell.h / 2.0, kit::kScreenAspect);
}

kit::Rect cells_of_half_blocks(const kit::Rect& sub_pixels) {
  if (sub_pixels.width <= 0 || sub_pixels.height <= 0) {
    return {};
  }
  const int first_row = sub_pixels.y / 2;
  // Sub-pixel rows 3 to 6 touch cell rows 1 to 3, so a half-covered cell counts at both ends.
  const int last_row = (sub_pixels.y + sub_pixels.height - 1) / 2;
  return {sub_pixels.x, first_row, sub_pixels.width, last_row - first_row + 1};
}

}  // namespace vorline::terminal
