/*
 * Both functions test the centre of a cell against the placed picture and scale its offset to
 * picture pixels, one in integer half units for block graphics, the other through the layout's
 * scale.
 */
#include "terminal/geometry/cell_pixel.h"

#include "kit/screen.h"

namespace vorline::terminal {

std::optional<kit::ScreenPixel> block_cell_pixel(const kit::Rect& picture, int sub_rows, int col,
                                                 int row) {
  if (picture.empty() || sub_rows <= 0 || col < 0 || row < 0) {
    return std::nullopt;
  }
  // The centre in half sub-pixels: a cell of two sub-pixels has it on their shared edge,
  // which is taken as the top of the lower one.
  const int cx2 = 2 * col + 1;
  // With two sub-rows, row 3 gives 14 half units, the top of sub-pixel 7; with one it gives 7, the
  // middle of sub-pixel 3.
  const int cy2 = row * sub_rows * 2 + sub_rows;
  const int rx2 = cx2 - 2 * picture.x;
  const int ry2 = cy2 - 2 * picture.y;
  // Negative offsets must go before the division, which truncates towards zero and could turn them
  // into pixel 0.
  if (rx2 < 0 || ry2 < 0 || rx2 >= 2 * picture.width || ry2 >= 2 * picture.height) {
    return std::nullopt;
  }
  return kit::ScreenPixel{rx2 * kit::kScreenWidth / (2 * picture.width),
                          ry2 * kit::kScreenHeight / (2 * picture.height)};
}

std::optional<kit::ScreenPixel> layout_cell_pixel(const PixelLayout& layout,
                                                  const CellGeometry& geometry, int col, int row) {
  if (!layout.fits() || geometry.cell_px_w <= 0 || geometry.cell_px_h <= 0 || col < 0 || row < 0) {
    return std::nullopt;
  }
  const int rx = col * geometry.cell_px_w + geometry.cell_px_w / 2 - layout.left;
  const int ry = row * geometry.cell_px_h + geometry.cell_px_h / 2 - layout.top;
  if (rx < 0 || ry < 0 || rx >= layout.scale.width_px() || ry >= layout.scale.height_px()) {
    return std::nullopt;
  }
  return kit::ScreenPixel{layout.scale.column_at(rx), layout.scale.row_at(ry)};
}

}  // namespace vorline::terminal
