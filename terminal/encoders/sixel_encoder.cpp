#include "terminal/encoders/sixel_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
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
void append_repeat(char c, int count, std::string& out) {
  if (count >= 4) {
    out += '!';
    append_number(count, out);
    out += c;
  } else {
    out.append(static_cast<std::size_t>(count), c);
  }
}

// Set bits of each six-bit sixel.
constexpr auto kBitCount = [] {
  std::array<std::uint8_t, 64> count{};
  for (int v = 0; v < 64; ++v) {
    count[static_cast<std::size_t>(v)] =
        static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(v)));
  }
  return count;
}();

int channels_key(kit::Rgb6 c) { return (c.r << 12) | (c.g << 6) | c.b; }

}  // namespace

void SixelEncoder::merge_palette(const kit::Palette& palette) {
  if (merged_ && palette == merged_palette_) {
    return;
  }
  merged_palette_ = palette;
  merged_ = true;
  // Sorting the entries by their channels puts equal colours side by side.
  std::array<int, 256> order{};
  for (int i = 0; i < 256; ++i) {
    order[static_cast<std::size_t>(i)] =
        (channels_key(palette[static_cast<std::size_t>(i)]) << 8) | i;
  }
  std::sort(order.begin(), order.end());
  int colours = 0;
  int last_key = -1;
  for (const int entry : order) {
    const int key = entry >> 8;
    const auto index = static_cast<std::size_t>(entry & 0xff);
    if (key != last_key) {
      colour_rgb_[static_cast<std::size_t>(colours)] = palette[index];
      ++colours;
      last_key = key;
    }
    colour_of_[index] = static_cast<std::uint8_t>(colours - 1);
  }
}

std::uint8_t SixelEncoder::taken_bits(int first, int end, int place, std::uint8_t stop) const {
  std::uint8_t taken = 0;
  for (int j = 0; j < nrows_; ++j) {
    const std::uint16_t* places = row_places_[static_cast<std::size_t>(j)].data();
    for (int i = first; i < end; ++i) {
      if (places[i] < place) {
        taken = static_cast<std::uint8_t>(taken | row_bits_[static_cast<std::size_t>(j)]);
        if ((taken & stop) != 0) {
          return taken;
        }
        break;
      }
    }
  }
  return taken;
}

void SixelEncoder::append_run(char c, int columns_first, int columns_end, std::string& out) const {
  append_repeat(c,
                column_px_[static_cast<std::size_t>(columns_end)] -
                    column_px_[static_cast<std::size_t>(columns_first)],
                out);
}

// The plane of one colour, its runs made as long as the bits already painted let them: a
// run goes on over the next span of the colour, and the columns between, while no bit it
// sets was painted by an earlier plane there. Where it cannot, the columns between go to
// whichever run takes them, or are skipped with '?'. The plane starts at column run `from`
// (where the one before it ended, or 0 after a carriage return); returns where it ends.
int SixelEncoder::write_plane(int colour, int from, std::string& out) {
  const std::vector<Span>& spans = spans_[static_cast<std::size_t>(colour)];
  const int place = rank_[static_cast<std::size_t>(colour)] + 1;
  int written = from;  // columns_ before this one are written
  if (place == 1 && !band_left_) {
    // Nothing is painted before the first plane: one run over all its spans.
    std::uint8_t bits = 0;
    for (const Span& s : spans) {
      bits = static_cast<std::uint8_t>(bits | s.bits);
    }
    append_run(static_cast<char>(63 + bits), from, spans.back().end, out);
    return spans.back().end;
  }
  int run_first = 0;
  int run_end = 0;
  std::uint8_t run_bits = 0;
  std::uint8_t run_taken = 0;  // bits painted before, over the run's columns
  bool open = false;
  for (const Span& s : spans) {
    if (open) {
      const auto bits = static_cast<std::uint8_t>(run_bits | s.bits);
      const std::uint8_t taken = taken_bits(run_end, s.end, place, bits);
      if (((run_taken | taken) & bits) == 0) {
        run_end = s.end;
        run_bits = bits;
        run_taken = static_cast<std::uint8_t>(run_taken | taken);
        continue;
      }
      if (s.first > run_end && (taken_bits(run_end, s.first, place, run_bits) & run_bits) == 0) {
        run_end = s.first;
      }
      append_run(static_cast<char>(63 + run_bits), run_first, run_end, out);
      written = run_end;
    }
    run_first = s.first;
    if (s.first > written) {
      const std::uint8_t taken = taken_bits(written, s.end, place, s.bits);
      if ((taken & s.bits) == 0) {
        run_first = written;
      } else {
        append_run('?', written, s.first, out);
      }
    }
    run_end = s.end;
    run_bits = s.bits;
    run_taken = taken_bits(run_first, run_end, place, 0);
    open = true;
  }
  if (open) {
    append_run(static_cast<char>(63 + run_bits), run_first, run_end, out);
    written = run_end;
  }
  return written;
}

void SixelEncoder::encode(std::span<const std::uint8_t> pixels, const kit::Palette& palette,
                          PixelScale scale, const kit::Rect& rect, std::string& out,
                          std::span<const std::uint8_t> paint,
                          const std::function<void(std::string&)>& after_band) {
  if (rect.width <= 0 || rect.height <= 0 || !scale.fits()) {
    return;
  }
  merge_palette(palette);

  // The part of the rectangle on the drawn screen; past it (the rest of a cell) the image
  // declares its size and sets no pixel.
  const int drawn_w = std::min(rect.width, scale.width_px() - rect.x);
  const int drawn_h = std::min(rect.height, scale.height_px() - rect.y);

  // The terminal columns of the rectangle grouped by the picture column they show.
  columns_.clear();
  column_px_.clear();
  for (int x = rect.x; x < rect.x + drawn_w;) {
    const int src = scale.column_at(x);
    const int end = std::min(rect.x + drawn_w, scale.left(src + 1));
    columns_.push_back({static_cast<std::uint16_t>(src), static_cast<std::uint16_t>(end - x)});
    column_px_.push_back(x - rect.x);
    x = end;
  }
  column_px_.push_back(drawn_w);

  // P1 = 9: square pixels, as the raster attributes say too; P2 = 1: unset bits stay.
  out += "\x1bP9;1;0q\"1;1;";
  append_number(rect.width, out);
  out += ';';
  append_number(rect.height, out);
  register_of_.fill(kNone);
  registers_ = 0;

  for (int band = 0; band < drawn_h; band += 6) {
    // The picture rows this band shows, with the band bits each one covers.
    struct Row {
      int src;
      std::uint8_t bits;
    };
    Row rows[6];
    int nrows = 0;
    for (int k = 0; k < 6 && band + k < drawn_h; ++k) {
      const int src = scale.row_at(rect.y + band + k);
      const auto bit = static_cast<std::uint8_t>(1u << k);
      if (nrows > 0 && rows[nrows - 1].src == src) {
        rows[nrows - 1].bits = static_cast<std::uint8_t>(rows[nrows - 1].bits | bit);
      } else {
        rows[nrows++] = {src, bit};
      }
    }

    nrows_ = nrows;
    for (int j = 0; j < nrows; ++j) {
      row_bits_[static_cast<std::size_t>(j)] = rows[j].bits;
      row_colours_[static_cast<std::size_t>(j)].resize(columns_.size());
      row_places_[static_cast<std::size_t>(j)].resize(columns_.size());
    }
    band_left_ = false;
    used_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const ColumnRun& col = columns_[i];
      // The colours of this column in the band, rows of the same colour merged.
      std::uint8_t colours[6];
      std::uint8_t bits[6];
      int n = 0;
      for (int j = 0; j < nrows; ++j) {
        const auto at = static_cast<std::size_t>(rows[j].src * kit::kScreenWidth + col.src);
        if (!paint.empty() && paint[at] == 0) {
          row_colours_[static_cast<std::size_t>(j)][i] = kLeft;
          band_left_ = true;
          continue;
        }
        const std::uint8_t c = colour_of_[pixels[at]];
        row_colours_[static_cast<std::size_t>(j)][i] = c;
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
        const std::uint8_t c = colours[k];
        std::vector<Span>& list = spans_[c];
        if (list.empty()) {
          used_.push_back(c);
          pixels_of_[c] = 0;
        }
        pixels_of_[c] += col.width * kBitCount[bits[k]];
        if (!list.empty() && list.back().bits == bits[k] && list.back().end == i) {
          list.back().end = static_cast<std::uint16_t>(i + 1);
        } else {
          list.push_back(
              {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1), bits[k]});
        }
      }
    }

    // The colour with the most pixels first; equal counts in colour order, so that the
    // same band always comes out the same.
    std::sort(used_.begin(), used_.end(), [&](std::uint8_t a, std::uint8_t b) {
      return pixels_of_[a] != pixels_of_[b] ? pixels_of_[a] > pixels_of_[b] : a < b;
    });
    for (std::size_t r = 0; r < used_.size(); ++r) {
      rank_[used_[r]] = static_cast<int>(r);
    }
    for (int j = 0; j < nrows; ++j) {
      const auto& colours = row_colours_[static_cast<std::size_t>(j)];
      auto& places = row_places_[static_cast<std::size_t>(j)];
      for (std::size_t i = 0; i < colours.size(); ++i) {
        places[i] = colours[i] == kLeft ? std::uint16_t{0}
                                        : static_cast<std::uint16_t>(rank_[colours[i]] + 1);
      }
    }

    if (band > 0) {
      out += '-';
    }
    int at = 0;  // the column run the band's cursor is at
    for (const std::uint8_t c : used_) {
      // A plane that starts right of where the last one ended goes on from there; one that
      // starts to the left goes back to the band's start ($).
      if (spans_[c].front().first < at) {
        out += '$';
        at = 0;
      }
      int& reg = register_of_[c];
      if (reg == kNone) {
        reg = registers_++;
        const kit::Rgb6 rgb = colour_rgb_[c];
        out += '#';
        append_number(reg, out);
        out += ";2;";
        append_number(sixel_percent(rgb.r), out);
        out += ';';
        append_number(sixel_percent(rgb.g), out);
        out += ';';
        append_number(sixel_percent(rgb.b), out);
      }
      // A definition does not select the register in xterm: select it on its own.
      out += '#';
      append_number(reg, out);
      at = write_plane(c, at, out);
    }
    for (const std::uint8_t c : used_) {
      spans_[c].clear();
    }
    if (after_band) {
      after_band(out);
    }
  }
  out += "\x1b\\";
}

}  // namespace vorline::terminal
