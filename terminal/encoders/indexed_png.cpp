#include "terminal/encoders/indexed_png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace vorline::terminal {
namespace {

void put_u32(std::uint32_t v, std::vector<std::uint8_t>& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

// A chunk: length, type, data and the CRC of type and data.
void put_chunk(std::string_view type, std::span<const std::uint8_t> data,
               std::vector<std::uint8_t>& out) {
  put_u32(static_cast<std::uint32_t>(data.size()), out);
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
  put_u32(static_cast<std::uint32_t>(crc), out);
}

// Bits a sample of `counts` takes at its entropy, summed over all of them.
double entropy_bits(const std::array<std::uint32_t, 256>& counts) {
  double total = 0;
  for (const std::uint32_t c : counts) {
    total += c;
  }
  double bits = 0;
  for (const std::uint32_t c : counts) {
    if (c > 0) {
      bits += c * std::log2(total / c);
    }
  }
  return bits;
}

}  // namespace

PngFilter choose_png_filter(std::span<const std::uint8_t> pixels, int width, int height,
                            int across) {
  // Three or more copies across are one match without the filter, and with it a run of
  // equal pixels takes two (the difference's zeros reach back a pixel, the rest a byte):
  // on photos that costs more than the smaller differences save (measured: 10 % more).
  if (across > 2) {
    return PngFilter::kNone;
  }
  // Only a pixel unlike the one to its left costs anything much: one like it continues a
  // match either way. Such a pixel is its index without the filter, or its difference
  // with it; shown twice across, the second copy is a second index without the filter
  // (a match needs three bytes) and a zero, nearly free, with it.
  std::array<std::uint32_t, 256> plain{};
  std::array<std::uint32_t, 256> sub{};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row =
        pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t left = x > 0 ? row[x - 1] : 0;
      if (x > 0 && row[x] == left && across > 1) {
        continue;
      }
      ++plain[row[x]];
      ++sub[static_cast<std::uint8_t>(row[x] - left)];
    }
  }
  double changing = 0;
  for (const std::uint32_t c : plain) {
    changing += c;
  }
  const double without = entropy_bits(plain) * (across == 2 ? 2 : 1);
  const double with = entropy_bits(sub) + (across == 2 ? changing : 0);
  return with < without ? PngFilter::kSub : PngFilter::kNone;
}

void filter_png_row(PngFilter filter, std::span<const std::uint8_t> indices, std::uint8_t* row) {
  *row++ = static_cast<std::uint8_t>(filter);
  if (filter == PngFilter::kNone) {
    std::copy(indices.begin(), indices.end(), row);
    return;
  }
  std::uint8_t left = 0;
  for (const std::uint8_t v : indices) {
    *row++ = static_cast<std::uint8_t>(v - left);
    left = v;
  }
}

void append_indexed_png_head(int width, int height,
                             const std::array<std::uint8_t, 256 * 3>& palette,
                             std::vector<std::uint8_t>& out) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
  std::vector<std::uint8_t> header;
  put_u32(static_cast<std::uint32_t>(width), header);
  put_u32(static_cast<std::uint32_t>(height), header);
  // 8 bits a sample, colour type 3 (palette indices), deflate, no filtering beyond the
  // per-row byte, not interlaced.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  put_chunk("IHDR", header, out);
  put_chunk("PLTE", palette, out);
}

void append_png_image_data(std::span<const std::uint8_t> piece, std::vector<std::uint8_t>& out) {
  put_chunk("IDAT", piece, out);
}

void append_png_end(std::vector<std::uint8_t>& out) { put_chunk("IEND", {}, out); }

void append_indexed_png(int width, int height, std::span<const std::uint8_t> image_data,
                        const std::array<std::uint8_t, 256 * 3>& palette,
                        std::vector<std::uint8_t>& out) {
  append_indexed_png_head(width, height, palette, out);
  append_png_image_data(image_data, out);
  append_png_end(out);
}

}  // namespace vorline::terminal
