#include "terminal/encoders/sixel_encoder.h"

#include <algorithm>
#include <charconv>

#include "kit/screen.h"

namespace vorline::terminal {
namespace {

void append_number(int v, std::string& out) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// A run of one sixel character; `!n` pays off from four repeats on.
void append_run(char c, int count, std::string& out) {
  if (count >= 4) {
    out += '!';
    append_number(count, out);
    out += c;
  } else {
    out.append(static_cast<std::size_t>(count), c);
  }
}

}  // namespace

void SixelEncoder::encode(std::span<const std::uint8_t> pixels, const kit::Palette& palette,
                          PixelScale scale, const kit::Rect& rect, std::string& out) {
  if (rect.width <= 0 || rect.height <= 0 || !scale.fits()) {
    return;
  }

  // The terminal columns of the rectangle grouped by the picture column they show.
  columns_.clear();
  for (int x = rect.x; x < rect.x + rect.width;) {
    const int src = scale.column_at(x);
    const int end = std::min(rect.x + rect.width, scale.left(src + 1));
    columns_.push_back({static_cast<std::uint16_t>(src), static_cast<std::uint16_t>(end - x)});
    x = end;
  }

  // P1 = 9: square pixels, as the raster attributes say too; P2 = 1: unset bits stay.
  out += "\x1bP9;1;0q\"1;1;";
  append_number(rect.width, out);
  out += ';';
  append_number(rect.height, out);
  defined_.fill(false);

  for (int band = 0; band < rect.height; band += 6) {
    // The picture rows this band shows, with the band bits each one covers.
    struct Row {
      int src;
      std::uint8_t bits;
    };
    Row rows[6];
    int nrows = 0;
    for (int k = 0; k < 6 && band + k < rect.height; ++k) {
      const int src = scale.row_at(rect.y + band + k);
      const auto bit = static_cast<std::uint8_t>(1u << k);
      if (nrows > 0 && rows[nrows - 1].src == src) {
        rows[nrows - 1].bits = static_cast<std::uint8_t>(rows[nrows - 1].bits | bit);
      } else {
        rows[nrows++] = {src, bit};
      }
    }

    used_.clear();
    int pos = 0;
    for (const ColumnRun& col : columns_) {
      // The colours of this column in the band, rows of the same colour merged.
      std::uint8_t colours[6];
      std::uint8_t bits[6];
      int n = 0;
      for (int j = 0; j < nrows; ++j) {
        const std::uint8_t c =
            pixels[static_cast<std::size_t>(rows[j].src * kit::kScreenWidth + col.src)];
        int k = 0;
        while (k < n && colours[k] != c) {
          ++k;
        }
        if (k == n) {
          colours[n] = c;
          bits[n++] = rows[j].bits;
        } else {
          bits[k] = static_cast<std::uint8_t>(bits[k] | rows[j].bits);
        }
      }
      for (int k = 0; k < n; ++k) {
        std::vector<Span>& list = spans_[colours[k]];
        if (list.empty()) {
          used_.push_back(colours[k]);
        }
        if (!list.empty() && list.back().bits == bits[k] &&
            list.back().start + list.back().width == pos) {
          list.back().width = static_cast<std::uint16_t>(list.back().width + col.width);
        } else {
          list.push_back({static_cast<std::uint16_t>(pos), col.width, bits[k]});
        }
      }
      pos += col.width;
    }

    if (band > 0) {
      out += '-';
    }
    bool first = true;
    for (const std::uint8_t c : used_) {
      if (!first) {
        out += '$';
      }
      first = false;
      out += '#';
      append_number(c, out);
      if (!defined_[c]) {
        defined_[c] = true;
        const kit::Rgb6 rgb = palette[c];
        out += ";2;";
        append_number(sixel_percent(rgb.r), out);
        out += ';';
        append_number(sixel_percent(rgb.g), out);
        out += ';';
        append_number(sixel_percent(rgb.b), out);
        // A definition does not select the register in xterm: select it on its own.
        out += '#';
        append_number(c, out);
      }
      int cursor = 0;
      std::vector<Span>& list = spans_[c];
      for (const Span& s : list) {
        if (s.start > cursor) {
          append_run('?', s.start - cursor, out);
        }
        append_run(static_cast<char>(63 + s.bits), s.width, out);
        cursor = s.start + s.width;
      }
      list.clear();
    }
  }
  out += "\x1b\\";
}

}  // namespace vorline::terminal
