#include "terminal/presenters/sixel_presenter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vorline::terminal {
namespace {

void append_cursor(int row, int col, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(col + 1);
  out += 'H';
}

// Above this share of the image in changed rectangles one whole image is cheaper.
constexpr int kFullFramePercent = 60;

}  // namespace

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
  append_cursor((layout_.top + rect.y) / geometry_.cell_px_h,
                (layout_.left + rect.x) / geometry_.cell_px_w, out);
  encoder_.encode(screen.pixels(), screen.palette(), layout_.scale, rect, out);
}

void SixelPresenter::changed_rects(const kit::Screen& screen, std::vector<kit::Rect>& rects) {
  rects.clear();
  const int cw = geometry_.cell_px_w;
  const int ch = geometry_.cell_px_h;
  const PixelScale& scale = layout_.scale;
  const int grid_w = (layout_.width + cw - 1) / cw;
  const int grid_h = (layout_.height + ch - 1) / ch;
  dirty_cells_.assign(static_cast<std::size_t>(grid_w * grid_h), 0);

  const auto pixels = screen.pixels();
  bool any = false;
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * kit::kScreenWidth);
    if (std::memcmp(pixels.data() + row, sent_.data() + row, kit::kScreenWidth) == 0) {
      continue;
    }
    const int r0 = scale.top(y) / ch;
    const int r1 = (scale.top(y + 1) - 1) / ch;
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      if (pixels[row + static_cast<std::size_t>(x)] == sent_[row + static_cast<std::size_t>(x)]) {
        continue;
      }
      any = true;
      const int c0 = scale.left(x) / cw;
      const int c1 = (scale.left(x + 1) - 1) / cw;
      for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
          dirty_cells_[static_cast<std::size_t>(r * grid_w + c)] = 1;
        }
      }
    }
  }
  if (!any) {
    return;
  }

  // Runs of dirty cells per cell row; a run with the same ends as one in the row above
  // extends that rectangle downwards.
  struct Open {
    int c0, c1, r0, r1;
  };
  std::vector<Open> open;
  std::vector<Open> next;
  auto close = [&](const Open& o) {
    const int x = o.c0 * cw;
    const int y = o.r0 * ch;
    rects.push_back({x, y, std::min((o.c1 + 1) * cw, layout_.width) - x,
                     std::min((o.r1 + 1) * ch, layout_.height) - y});
  };
  for (int r = 0; r <= grid_h; ++r) {
    next.clear();
    if (r < grid_h) {
      const std::uint8_t* line = dirty_cells_.data() + r * grid_w;
      for (int c = 0; c < grid_w;) {
        if (!line[c]) {
          ++c;
          continue;
        }
        int e = c;
        while (e + 1 < grid_w && line[e + 1]) {
          ++e;
        }
        next.push_back({c, e, r, r});
        c = e + 1;
      }
    }
    for (const Open& o : open) {
      auto it = std::find_if(next.begin(), next.end(),
                             [&](const Open& n) { return n.c0 == o.c0 && n.c1 == o.c1; });
      if (it != next.end()) {
        it->r0 = o.r0;
      } else {
        close(o);
      }
    }
    open.swap(next);
  }
}

void SixelPresenter::draw(const kit::Screen& screen, std::string& out) {
  if (!layout_.scale.fits() || !screen.graphics()) {
    return;
  }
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
    changed_rects(screen, rects_);
    if (rects_.empty()) {
      return;
    }
    long area = 0;
    for (const kit::Rect& r : rects_) {
      area += long{r.width} * r.height;
    }
    if (area * 100 > long{whole.width} * whole.height * kFullFramePercent) {
      send_rect(screen, whole, out);
    } else {
      for (const kit::Rect& r : rects_) {
        send_rect(screen, r, out);
      }
    }
  }
  std::copy(screen.pixels().begin(), screen.pixels().end(), sent_.begin());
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

}  // namespace vorline::terminal
