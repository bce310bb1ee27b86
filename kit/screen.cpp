#include "kit/screen.h"

#include <algorithm>

namespace vorline::kit {

Screen::Screen() : palette_(default_palette()) {}

void Screen::set_mode(std::int16_t mode) {
  mode_ = mode;
  ++mode_epoch_;
  color_ = 0;
  outlines_.clear();
  if (mode == kGraphicsMode) {
    pixels_.fill(0);
    palette_ = default_palette();
  } else {
    text_.clear();
  }
}

void Screen::xor_pixel(int x, int y) {
  auto& p = pixels_[offset(x, y)];
  p = static_cast<std::uint8_t>(p ^ color_);
}

void Screen::draw_box_xor(std::int16_t min_x, std::int16_t max_x, std::int16_t min_y,
                          std::int16_t max_y) {
  // Each row of the outline is clipped on its own: the top and bottom rows span min x to
  // max x, the rows between hold only the two side pixels.
  const int x0 = std::max<int>(min_x, 0);
  const int x1 = std::min<int>(max_x, kScreenWidth - 1);
  auto row_span = [&](int y) {
    if (y < 0 || y >= kScreenHeight) {
      return;
    }
    for (int x = x0; x <= x1; ++x) {
      xor_pixel(x, y);
    }
  };
  auto side = [&](int x, int y) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      xor_pixel(x, y);
    }
  };
  row_span(min_y);
  if (max_y != min_y) {
    row_span(max_y);
  }
  for (int y = min_y + 1; y <= max_y - 1; ++y) {
    side(min_x, y);
    if (max_x != min_x) {
      side(max_x, y);
    }
  }

  // An outline drawn twice with the same colour is gone; keep the list of those still up.
  const Outline o{Rect::from_corners(min_x, min_y, max_x, max_y), color_};
  if (color_ == 0) {
    return;
  }
  const auto it = std::find(outlines_.begin(), outlines_.end(), o);
  if (it != outlines_.end()) {
    outlines_.erase(it);
  } else {
    outlines_.push_back(o);
  }
}

void Screen::clear_page() {
  if (graphics()) {
    pixels_.fill(0);
    outlines_.clear();
  } else {
    text_.fill();
    note_text_cleared();
  }
}

std::int16_t Screen::get_pixel(int x, int y) const {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) {
    return 0;
  }
  return pixels_[offset(x, y)];
}

void Screen::put_row(int x, int y, std::span<const std::uint8_t> indices) {
  if (y < 0 || y >= kScreenHeight || indices.empty()) {
    return;
  }
  int first = 0;
  if (x < 0) {
    first = -x;
  }
  const int count = std::min<int>(static_cast<int>(indices.size()), kScreenWidth - x);
  if (first >= count) {
    return;
  }
  std::copy(indices.begin() + first, indices.begin() + count,
            pixels_.begin() + static_cast<std::ptrdiff_t>(offset(x + first, y)));
}

void Screen::set_palette(const Palette& palette) { palette_ = palette; }

}  // namespace vorline::kit
