#pragma once
// A PNG file of colour indices and a palette of 256 colours (colour type 3, 8 bits), around
// image data that is already compressed. Two pictures that differ only in their palette
// share that data, so it is compressed once for both.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vorline::terminal {

// Bytes in one row of the image data: the filter byte (0, none) and one index a pixel.
inline std::size_t indexed_png_row_bytes(int width) { return 1 + static_cast<std::size_t>(width); }

// Appends the whole file to `out`. `image_data` is the zlib stream of the rows, each
// indexed_png_row_bytes(width) long; `palette` holds red, green, blue for indices 0 ... 255.
void append_indexed_png(int width, int height, std::span<const std::uint8_t> image_data,
                        const std::array<std::uint8_t, 256 * 3>& palette,
                        std::vector<std::uint8_t>& out);

// The same file in pieces, for image data that is sent while it is still being compressed:
// the signature and the header and palette chunks; then image data chunks, each any piece
// of the zlib stream, in order; then the end.
void append_indexed_png_head(int width, int height,
                             const std::array<std::uint8_t, 256 * 3>& palette,
                             std::vector<std::uint8_t>& out);
void append_png_image_data(std::span<const std::uint8_t> piece, std::vector<std::uint8_t>& out);
void append_png_end(std::vector<std::uint8_t>& out);

}  // namespace vorline::terminal
