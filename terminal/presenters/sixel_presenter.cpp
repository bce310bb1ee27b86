#include "terminal/presenters/sixel_presenter.h"

#include <algorithm>
#include <string>

#include "terminal/encoders/ansi_writer.h"
#include "terminal/geometry/cell_pixel.h"
#include "terminal/geometry/changed_cells.h"
#include "terminal/geometry/outline.h"

namespace vorline::terminal {

SixelPresenter::SixelPresenter(int max_image_w, int max_image_h)
    : max_image_w_(max_image_w), max_image_h_(max_image_h) {}

SixelPresenter::Layout SixelPresenter::layout_for(const CellGeometry& g, int max_image_w,
                                                  int max_image_h) {
  return pixel_layout(g, {.keep_last_row = true,
                          .corner_on_cell = true,
                          .band = 6,
                          .max_width = max_image_w,
                          .max_height = max_image_h});
}

int SixelPresenter::picture_rows() const { return layout_.rows_reached(geometry_); }

void SixelPresenter::resize(const CellGeometry& geometry) {
  if (geometry == geometry_) {
    return;
  }
  geometry_ = geometry;
  const Layout next = layout_for(geometry, max_image_w_, max_image_h_);
  if (drawn_) {
    stale_elsewhere_ = true;
  }
  drawn_ = false;
  layout_ = next;
}

void SixelPresenter::send_rect(const kit::Screen& screen, const kit::Rect& rect, std::string& out) {
  ansi::put_cursor_position(out, (layout_.top + rect.y) / geometry_.cell_px_h,
                            (layout_.left + rect.x) / geometry_.cell_px_w);
  encoder_.encode(shown_, screen.palette(), layout_.scale, rect, out);
}

void SixelPresenter::draw(const kit::Screen& screen, std::string& out) {
  if (!layout_.scale.fits() || !screen.graphics()) {
    return;
  }
  show_outlines_in_palette(screen, shown_);
  const kit::Rect whole{0, 0, layout_.width, layout_.height};
  const bool full = !drawn_ || screen.palette() != sent_palette_;
  if (full) {
    // An image of the old size or place would stay beside the new one.
    if (stale_elsewhere_) {
      out += "\x1b[2J";
    }
    stale_elsewhere_ = false;
    send_rect(screen, whole, out);
  } else {
    cell_rects_to_send(sent_, shown_, layout_.scale, geometry_.cell_px_w, geometry_.cell_px_h,
                       whole, dirty_cells_, rects_);
    if (rects_.empty()) {
      return;
    }
    for (const kit::Rect& r : rects_) {
      send_rect(screen, r, out);
    }
  }
  sent_ = shown_;
  sent_palette_ = screen.palette();
  drawn_ = true;
}

void SixelPresenter::removal(std::string& out) const {
  if (drawn_ || stale_elsewhere_) {
    out += "\x1b[2J";
  }
}

void SixelPresenter::leave(std::string& out) {
  if (drawn_ || stale_elsewhere_) {
    out += "\x1b[2J";
  }
  drawn_ = false;
  stale_elsewhere_ = false;
}

std::optional<kit::ScreenPixel> SixelPresenter::screen_pixel(int col, int row) const {
  return layout_cell_pixel(layout_, geometry_, col, row);
}

}  // namespace vorline::terminal
