/*
 * Runs terminal output against a modelled pixel window and refuses whatever it does not model, so
 * an unexpected byte makes feed() fail instead of being skipped. feed() splits the input into
 * cursor moves, erases and sixel strings, and run_sixel() paints each image from the cell the
 * cursor was last moved to. Pixels, cursor and the scrolled flag carry over between feeds, while
 * painted marks, rectangles and colour lists describe the latest feed alone. A failure stops at
 * once and leaves in place what was painted before it.
 */
#include "support/sixel_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "terminal/encoders/sixel_encoder.h"

namespace vorline::test {
namespace {

// Reads a decimal number at `at`, moving past it; -1 when there is none.
int read_number(std::string_view s, std::size_t& at) {
  if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at]))) return -1;
  int v = 0;
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) {
    v = v * 10 + (s[at++] - '0');
    // Checked after each digit, so v is at most 100000 before the next multiplication and cannot
    // overflow an int.
    if (v > 100000) return -1;
  }
  return v;
}

// Reads up to `max` numbers separated by ';'.
std::vector<int> read_numbers(std::string_view s, std::size_t& at) {
  // The list is never empty: with no digit at `at` it holds a single -1, which is why a bare CSI H
  // is refused.
  std::vector<int> out;
  out.push_back(read_number(s, at));
  while (at < s.size() && s[at] == ';') {
    ++at;
    out.push_back(read_number(s, at));
  }
  return out;
}

}  // namespace

// The pixel count comes from width_ and height_, and painted_ takes its size from pixels_, so the
// members must stay declared in that order.
SixelWindow::SixelWindow(int cols, int rows, int cell_w, int cell_h, Under under)
    : cols_(cols),
      rows_(rows),
      cell_w_(cell_w),
      cell_h_(cell_h),
      under_(under),
      width_(cols * cell_w),
      height_(rows * cell_h),
      pixels_(static_cast<std::size_t>(width_ * height_)),
      painted_(pixels_.size()) {}

bool SixelWindow::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

std::optional<kit::Rgb6> SixelWindow::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
  return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

bool SixelWindow::painted(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return painted_[static_cast<std::size_t>(y * width_ + x)];
}

bool SixelWindow::feed(std::string_view bytes) {
  painted_.assign(painted_.size(), false);
  images_.clear();
  definitions_.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) return fail("stray byte outside sequences");
    const char kind = bytes[i + 1];
    if (kind == '[') {
      std::size_t at = i + 2;
      const std::vector<int> p = read_numbers(bytes, at);
      if (at >= bytes.size()) return fail("unfinished CSI");
      const char final_byte = bytes[at];
      if (final_byte == 'H') {
        // CSI row;col H, or CSI row H for the first column.
        const int col = p.size() == 2 ? p[1] : 1;
        if (p.empty() || p.size() > 2 || p[0] < 1 || col < 1) return fail("bad cursor position");
        if (p[0] > rows_ || col > cols_) return fail("cursor outside the window");
        // The sequence counts from 1, the members from 0: CSI 5;9 H gives row 4 and column 8.
        cursor_row_ = p[0] - 1;
        cursor_col_ = col - 1;
      } else if (final_byte == 'J' && p.size() == 1 && p[0] == 2) {
        pixels_.assign(pixels_.size(), std::nullopt);
      } else {
        return fail(std::string("unknown CSI final ") + final_byte);
      }
      i = at + 1;
      continue;
    }
    if (kind == 'P') {
      const std::size_t st = bytes.find("\x1b\\", i);
      if (st == std::string_view::npos) return fail("unterminated DCS");
      if (!run_sixel(bytes.substr(i + 2, st - i - 2))) return false;
      i = st + 2;
      continue;
    }
    return fail("unknown escape");
  }
  return true;
}

bool SixelWindow::run_sixel(std::string_view data) {
  std::size_t at = 0;
  const std::vector<int> head = read_numbers(data, at);
  if (at >= data.size() || data[at] != 'q') return fail("DCS is not a sixel image");
  if (head.size() < 2 || head[1] != 1) return fail("sixel image must keep unset pixels (P2=1)");
  ++at;
  const int x0 = cursor_col_ * cell_w_;
  const int y0 = cursor_row_ * cell_h_;
  // Width and height stay 0 until raster attributes arrive, so painting before them fails the
  // raster check below.
  Rect raster{x0, y0, 0, 0};
  // Registers are the image's own: one image cannot paint with another's definitions.
  std::array<std::optional<kit::Rgb6>, 1024> registers{};
  std::vector<kit::Rgb6> defined;
  int colour = -1;
  int x = 0;
  int band = 0;
  int lowest = -1;  // lowest band that painted
  bool data_seen = false;
  while (at < data.size()) {
    const char c = data[at];
    if (c == '"') {
      if (data_seen) return fail("raster attributes after sixel data");
      ++at;
      const std::vector<int> r = read_numbers(data, at);
      if (r.size() != 4 || r[0] != 1 || r[1] != 1) return fail("raster attributes must be 1;1;w;h");
      raster.w = r[2];
      raster.h = r[3];
      if (under_ == Under::kCellsTakenAway) {
        // The cells the image covers lose what they showed.
        const int x1 = std::min(width_, (x0 + raster.w + cell_w_ - 1) / cell_w_ * cell_w_);
        // Rounds the bottom edge up to a whole cell, then cuts it at the window: with cells 20
        // high, y0 40 and a raster height of 30, (40 + 30 + 19) / 20 * 20 is 80.
        const int y1 = std::min(height_, (y0 + raster.h + cell_h_ - 1) / cell_h_ * cell_h_);
        for (int py = y0; py < y1; ++py) {
          for (int px = x0; px < x1; ++px) {
            pixels_[static_cast<std::size_t>(py * width_ + px)] = std::nullopt;
          }
        }
      }
    } else if (c == '#') {
      ++at;
      const std::vector<int> r = read_numbers(data, at);
      if (r.empty() || r[0] < 0 || r[0] >= 1024) return fail("bad colour register");
      // Five numbers define a register (its number, 2 for RGB, three percentages) and one number
      // selects it; any other count is an error.
      if (r.size() == 5) {
        if (r[1] != 2) return fail("colour not given as RGB");
        for (int k = 2; k < 5; ++k) {
          if (r[static_cast<std::size_t>(k)] < 0 || r[static_cast<std::size_t>(k)] > 100) {
            return fail("colour channel outside 0 ... 100");
          }
        }
        registers[static_cast<std::size_t>(r[0])] =
            kit::Rgb6{static_cast<std::uint8_t>(terminal::sixel_channel(r[2])),
                      static_cast<std::uint8_t>(terminal::sixel_channel(r[3])),
                      static_cast<std::uint8_t>(terminal::sixel_channel(r[4]))};
        defined.push_back(*registers[static_cast<std::size_t>(r[0])]);
        // As in xterm: defining a register does not select it; only # with the register
        // number alone does.
      } else if (r.size() != 1) {
        return fail("bad colour introducer");
      } else {
        colour = r[0];
      }
    } else if (c == '$') {
      x = 0;
      ++at;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++at;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int count = 1;
      if (c == '!') {
        ++at;
        count = read_number(data, at);
        if (count < 1 || at >= data.size()) return fail("bad repeat");
      }
      const char s = data[at++];
      if (s < '?' || s > '~') return fail("repeat of a non-sixel character");
      data_seen = true;
      // The six bits are a column of six pixels, lowest bit at the top: '?' is 0 and sets nothing,
      // 'A' is 2 and sets the second pixel, '~' is 63 and sets them all.
      const int bits = s - '?';
      // Blank columns need no colour and may run past the raster, since they only move x.
      if (bits != 0) {
        if (colour < 0 || !registers[static_cast<std::size_t>(colour)]) {
          return fail("painting with an undefined colour");
        }
        // band only grows, so the last band to paint is the lowest. With 40 rows of 20 pixels and
        // y0 at 760, band 2 ends at pixel 777, still in row 38, but band 3 ends at 783, in row 39,
        // and counts as a scroll.
        lowest = band;
      }
      for (int k = 0; k < count; ++k, ++x) {
        for (int b = 0; b < 6; ++b) {
          if (!(bits & (1 << b))) continue;
          const int px = x0 + x;
          const int py = y0 + band * 6 + b;
          // Both limits are tested before the write, and the coordinates never go negative, so the
          // index below stays in range.
          if (x >= raster.w || band * 6 + b >= raster.h) return fail("pixel outside the raster");
          if (px >= width_ || py >= height_) return fail("pixel outside the window");
          pixels_[static_cast<std::size_t>(py * width_ + px)] =
              registers[static_cast<std::size_t>(colour)];
          painted_[static_cast<std::size_t>(py * width_ + px)] = true;
        }
      }
    } else {
      return fail(std::string("unknown sixel byte ") + c);
    }
  }
  // The cursor ends on the text row below the last band; beyond the last row it scrolls.
  if (lowest >= 0 && (y0 + lowest * 6 + 5) / cell_h_ + 1 >= rows_) scrolled_ = true;
  // Both lists grow together, and only for an image that ran to its end, so they share an index.
  images_.push_back(raster);
  definitions_.push_back(std::move(defined));
  return true;
}

}  // namespace vorline::test
