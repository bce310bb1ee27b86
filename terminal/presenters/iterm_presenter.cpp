/*
 * Turns the screen into PNG images written as escape sequences, whole or in changed rectangles.
 * draw() fills shown_, picks the row filter, then lets send_rect() encode from shown_ and records
 * the result in sent_ for the next comparison. resize() only marks the old image as stale; the
 * next draw() that gets past its first check, or leave(), erases it.
 */
#include "terminal/presenters/iterm_presenter.h"

#include <algorithm>
#include <string>

#include "kit/palette.h"
#include "terminal/encoders/ansi_writer.h"
#include "terminal/encoders/base64.h"
#include "terminal/encoders/indexed_png.h"
#include "terminal/encoders/repeated_row_deflate.h"
#include "terminal/geometry/cell_pixel.h"
#include "terminal/geometry/changed_cells.h"
#include "terminal/geometry/outline.h"

namespace vorline::terminal {
ItermPresenter::Layout ItermPresenter::layout_for(const CellGeometry& g) {
  return pixel_layout(g, {.keep_last_row = true, .corner_on_cell = true});
}

int ItermPresenter::picture_rows() const { return layout_.rows_reached(geometry_); }

void ItermPresenter::resize(const CellGeometry& geometry) {
  if (geometry == geometry_) {
    return;
  }
  geometry_ = geometry;
  // Must read drawn_ before it is reset. The old flag is kept in the sum, so two resizes without a
  // draw between them still remember the image.
  stale_elsewhere_ = stale_elsewhere_ || drawn_;
  drawn_ = false;
  layout_ = layout_for(geometry);
}

void ItermPresenter::send_rect(const kit::Screen& screen, const kit::Rect& rect, std::string& out) {
  const PixelScale& scale = layout_.scale;
  const auto& pixels = shown_;
  // The rows of the rectangle, each picture row's as often as it is tall within it.
  const std::size_t row_bytes = indexed_png_row_bytes(rect.width);
  // The mean row height down / per, rounded up: 12 / 5 gives 3, for rows that are 2 or 3 pixels
  // tall.
  const int tallest = (scale.down + scale.per - 1) / scale.per;
  // Deflate copies from at most 32768 bytes back, so a longer row could not refer to the one
  // before it.
  const bool repeat_rows = tallest > 1 && row_bytes <= 32768;
  packed_.clear();
  {
    RepeatedRowDeflate deflater(row_bytes, repeat_rows ? tallest : 1, packed_);
    row_.resize(row_bytes);
    enlarged_.resize(row_bytes - 1);
    for (int py = rect.y; py < rect.y + rect.height;) {
      const int y = scale.row_at(py);
      // A rectangle can start or end inside an enlarged row. If that row covers pixels 12 to 14
      // and the rectangle starts at 13, times is 2 and the next round starts at 15.
      const int times = std::min(scale.top(y + 1), rect.y + rect.height) - py;
      std::uint8_t* p = enlarged_.data();
      const std::size_t line = static_cast<std::size_t>(y * kit::kScreenWidth);
      for (int px = rect.x; px < rect.x + rect.width; ++px) {
        *p++ = pixels[line + static_cast<std::size_t>(scale.column_at(px))];
      }
      // The filter is given this row alone, so one filtered copy serves for all its repetitions.
      filter_png_row(filter_, enlarged_, row_.data());
      if (repeat_rows) {
        deflater.add_row(row_, times);
      } else {
        for (int k = 0; k < times; ++k) {
          deflater.add_row(row_);
        }
      }
      py += times;
    }
    deflater.finish();
  }
  std::array<std::uint8_t, 256 * 3> rgb;
  for (std::size_t i = 0; i < 256; ++i) {
    const kit::Rgb6 c = screen.palette()[i];
    rgb[3 * i] = kit::widen6(c.r);
    rgb[3 * i + 1] = kit::widen6(c.g);
    rgb[3 * i + 2] = kit::widen6(c.b);
  }
  png_.clear();
  append_indexed_png(rect.width, rect.height, packed_, rgb, png_);

  // The divisions are exact because the layout corner and the rectangle both lie on cell corners:
  // with 16-pixel cells, top 0 and y 32 give row 2.
  ansi::put_cursor_position(out, (layout_.top + rect.y) / geometry_.cell_px_h,
                            (layout_.left + rect.x) / geometry_.cell_px_w);
  // Shown at its own size in pixels, so each pixel is one of the terminal's; the cursor
  // stays on the image's first cell.
  out += "\x1b]1337;File=inline=1;size=";
  // This is the length of the PNG itself, before base64 makes it longer.
  out += std::to_string(png_.size());
  out += ";width=";
  out += std::to_string(rect.width);
  out += "px;height=";
  out += std::to_string(rect.height);
  out += "px;preserveAspectRatio=0;doNotMoveCursor=1:";
  base64_append(png_, out);
  out += '\a';
}

void ItermPresenter::draw(const kit::Screen& screen, std::string& out) {
  if (!layout_.scale.fits() || !screen.graphics()) {
    return;
  }
  show_outlines_in_palette(screen, shown_);
  filter_ = choose_png_filter(shown_, kit::kScreenWidth, kit::kScreenHeight, layout_.scale.sx);
  const kit::Rect whole{0, 0, layout_.width, layout_.height};
  // Images already sent keep the palette they were encoded with, so a colour change needs the
  // whole picture again even if no index changed. In an unchanged layout it covers the same cells
  // and needs no erase.
  if (!drawn_ || screen.palette() != sent_palette_) {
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
  // Stored only after sending, so the next draw compares against what the terminal was last given.
  sent_ = shown_;
  sent_palette_ = screen.palette();
  drawn_ = true;
}

void ItermPresenter::removal(std::string& out) const {
  // The flags stay as they are, since this is const; leave() clears them after calling it, as the
  // test here depends on them.
  if (drawn_ || stale_elsewhere_) {
    out += "\x1b[2J";
  }
}

void ItermPresenter::leave(std::string& out) {
  removal(out);
  drawn_ = false;
  stale_elsewhere_ = false;
}

std::optional<kit::ScreenPixel> ItermPresenter::screen_pixel(int col, int row) const {
  return layout_cell_pixel(layout_, geometry_, col, row);
}

}  // namespace vorline::terminal
