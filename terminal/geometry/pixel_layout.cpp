/*
 * Takes the reserved row and the size limits off the window, lets choose_pixel_scale fit the
 * screen into what is left, then centres the picture.
 */
#include "terminal/geometry/pixel_layout.h"

#include <algorithm>

namespace vorline::terminal {

int PixelLayout::rows_reached(const CellGeometry& geometry) const {
  if (!fits() || geometry.cell_px_h <= 0) {
    return 0;
  }
  // Rounded up, so a partly covered row counts: top 10 and height 240 in 16-pixel cells reach 16
  // rows.
  return (top + height + geometry.cell_px_h - 1) / geometry.cell_px_h;
}

PixelLayout pixel_layout(const CellGeometry& g, const PixelRoom& room) {
  const int rows = room.keep_last_row ? g.rows - 1 : g.rows;
  if (g.cell_px_w <= 0 || g.cell_px_h <= 0 || g.cols <= 0 || rows <= 0) {
    return {};
  }
  const int room_w = g.cols * g.cell_px_w;
  const int room_h = rows * g.cell_px_h;
  int avail_w = room_w;
  int avail_h = room_h;
  if (room.max_width > 0) {
    avail_w = std::min(avail_w, room.max_width);
  }
  if (room.max_height > 0) {
    avail_h = std::min(avail_h, room.max_height);
  }
  if (room.band > 1) {
    avail_h -= avail_h % room.band;
  }
  PixelLayout l;
  l.scale = choose_pixel_scale(avail_w, avail_h);
  if (!l.scale.fits()) {
    return {};
  }
  l.width = l.scale.width_px();
  l.height = l.scale.height_px();
  // Centred in the whole room, not the limited size.
  l.left = (room_w - l.width) / 2;
  l.top = (room_h - l.height) / 2;
  if (room.corner_on_cell) {
    // Rounding down moves the corner only up and left, so the picture still ends inside the room.
    l.left -= l.left % g.cell_px_w;
    l.top -= l.top % g.cell_px_h;
  }
  return l;
}

}  // namespace vorline::terminal
