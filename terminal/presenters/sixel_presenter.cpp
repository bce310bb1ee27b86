#include "terminal/presenters/sixel_presenter.h"

#include <algorithm>
#include <string>

#include "terminal/encoders/ansi_writer.h"
#include "terminal/geometry/cell_pixel.h"
#include "terminal/geometry/changed_cells.h"
#include "terminal/geometry/outline.h"

namespace vorline::terminal {

SixelPresenter::SixelPresenter(int max_image_w, int max_image_h, SixelPieces pieces)
    : max_image_w_(max_image_w), max_image_h_(max_image_h), pieces_(pieces) {}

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

void SixelPresenter::send_rect(const kit::Screen& screen, const kit::Rect& rect, std::string& out,
                               std::span<const std::uint8_t> paint) {
  ansi::put_cursor_position(out, (layout_.top + rect.y) / geometry_.cell_px_h,
                            (layout_.left + rect.x) / geometry_.cell_px_w);
  encoder_.encode(shown_, screen.palette(), layout_.scale, rect, out, paint,
                  [this](std::string& made) { send_part(made); });
}

int SixelPresenter::top_above_last_row(int top, int bottom) const {
  const int ch = geometry_.cell_px_h;
  const int last_row = (geometry_.rows - 1) * ch - layout_.top;
  // At the picture's top the bands are the whole picture's, which ends above the last row.
  while (top > 0 && top + (bottom - top + 5) / 6 * 6 > last_row) {
    top -= ch;
  }
  return top;
}

bool SixelPresenter::send_changed_pixels(const kit::Screen& screen, std::string& out) {
  int min_x = kit::kScreenWidth;
  int max_x = -1;
  int min_y = kit::kScreenHeight;
  int max_y = -1;
  int count = 0;
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      const auto i = static_cast<std::size_t>(y * kit::kScreenWidth + x);
      const bool changed = sent_[i] != shown_[i];
      changed_[i] = changed ? 1 : 0;
      if (changed) {
        ++count;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
      }
    }
  }
  if (count == 0) {
    return false;
  }
  const PixelScale& scale = layout_.scale;
  // Past 60 % of the picture, the whole picture costs no more and has the longest runs.
  constexpr int kWholePercent = 60;
  if (count * 100 > kit::kScreenWidth * kit::kScreenHeight * kWholePercent) {
    send_rect(screen, {0, 0, layout_.width, layout_.height}, out);
    return true;
  }
  // The image starts on the cell corner above and left of the first changed pixel (the
  // picture's corner is on a cell corner) and ends on cell edges, past the picture's own
  // where they are inside a cell: foot 1.13 loses what older images showed under an image
  // that ends inside a cell.
  const int cw = geometry_.cell_px_w;
  const int ch = geometry_.cell_px_h;
  const int left = scale.left(min_x) / cw * cw;
  const int right = (scale.left(max_x + 1) + cw - 1) / cw * cw;
  const int bottom = (scale.top(max_y + 1) + ch - 1) / ch * ch;
  const int top = top_above_last_row(scale.top(min_y) / ch * ch, bottom);
  send_rect(screen, {left, top, right - left, bottom - top}, out, changed_);
  return true;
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
  } else if (pieces_ == SixelPieces::kChangedPixels) {
    if (!send_changed_pixels(screen, out)) {
      return;
    }
  } else {
    cell_rects_to_send(sent_, shown_, layout_.scale, geometry_.cell_px_w, geometry_.cell_px_h,
                       whole, dirty_cells_, rects_);
    if (rects_.empty()) {
      return;
    }
    for (kit::Rect r : rects_) {
      const int top = top_above_last_row(r.y, r.y + r.height);
      r.height += r.y - top;
      r.y = top;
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
