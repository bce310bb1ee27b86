/*
 * Turns the bytes of a PNG file into RGB pixels in two stages. The first walks the chunks, checks
 * each one's bounds and CRC, and gathers the size, palette and compressed data; the second
 * inflates that data, undoes the row filters and looks each index up in the palette. The first
 * rule broken ends the read with a message in place of the picture.
 */
#include "support/indexed_png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>

namespace vorline::test {

std::variant<std::string, IndexedPng> read_indexed_png(const std::vector<std::uint8_t>& file) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
    return std::string("not a PNG file");
  }
  // Big-endian read without a bounds check; callers make sure first that four bytes are there.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(file[at]) << 24 |
           static_cast<std::uint32_t>(file[at + 1]) << 16 |
           static_cast<std::uint32_t>(file[at + 2]) << 8 | file[at + 3];
  };
  IndexedPng png;
  std::vector<std::uint8_t> palette, data;
  bool ended = false;
  for (std::size_t at = 8; at < file.size();) {
    // A chunk takes 12 bytes besides its data: length, type and CRC, four each.
    if (at + 12 > file.size()) return std::string("PNG chunk cut short");
    const std::uint32_t length = u32(at);
    if (at + 12 + length > file.size()) return std::string("PNG chunk cut short");
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::uint8_t* body = file.data() + at + 8;
    // The CRC covers the type and the data but not the length field, hence length + 4 bytes from
    // at + 4.
    if (crc32(0, file.data() + at + 4, length + 4) != u32(at + 8 + length)) {
      return "bad CRC in PNG chunk " + type;
    }
    if (type == "IHDR") {
      if (length != 13) return std::string("bad IHDR");
      png.w = static_cast<int>(u32(at + 8));
      png.h = static_cast<int>(u32(at + 12));
      if (body[8] != 8 || body[9] != 3 || body[10] != 0 || body[11] != 0 || body[12] != 0) {
        return std::string("only 8-bit indexed, not interlaced PNG expected");
      }
    } else if (type == "PLTE") {
      palette.assign(body, body + length);
    } else if (type == "IDAT") {
      // The image data may be split over several IDAT chunks that form one zlib stream, so they
      // are joined before inflating.
      data.insert(data.end(), body, body + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  // With all 256 entries of three bytes present, no 8-bit index can reach past the palette below.
  if (!ended || png.w <= 0 || png.h <= 0 || palette.size() != 768) {
    return std::string("PNG without IHDR, a full palette or IEND");
  }
  // Each row starts with its filter byte: a 4 x 2 image inflates to 2 * 5 = 10 bytes.
  const std::size_t row = 1 + static_cast<std::size_t>(png.w);
  std::vector<std::uint8_t> rows(row * static_cast<std::size_t>(png.h));
  uLongf got = static_cast<uLongf>(rows.size());
  if (uncompress(rows.data(), &got, data.data(), static_cast<uLong>(data.size())) != Z_OK ||
      got != rows.size()) {
    return std::string("PNG image data does not inflate to the image size");
  }
  png.rgb.reserve(static_cast<std::size_t>(png.w) * static_cast<std::size_t>(png.h) * 3);
  for (std::size_t y = 0; y < static_cast<std::size_t>(png.h); ++y) {
    // Filters none (0) and Sub (1): each byte less the one to its left.
    const std::uint8_t filter = rows[y * row];
    if (filter > 1) return std::string("PNG row filter other than none or Sub");
    std::uint8_t left = 0;
    for (std::size_t x = 1; x < row; ++x) {
      // The sum wraps at 256: with Sub, stored bytes 10, 5, 250 give indices 10, 15, 9.
      const auto index = static_cast<std::uint8_t>(rows[y * row + x] + (filter == 1 ? left : 0));
      left = index;
      const std::size_t c = 3 * static_cast<std::size_t>(index);
      png.rgb.insert(png.rgb.end(), {palette[c], palette[c + 1], palette[c + 2]});
    }
  }
  return png;
}

}  // namespace vorline::test
