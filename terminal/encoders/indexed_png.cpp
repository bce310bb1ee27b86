#include "terminal/encoders/indexed_png.h"

#include <zlib.h>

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

}  // namespace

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
