#pragma once
// A PNG file of colour indices and a palette of 256 colours (colour type 3, 8 bits), around
// image data that is already compressed. Two pictures that differ only in their palette
// share that data, so it is compressed once for both.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vorline::terminal {

// Bytes in one row of the image data: the filter byte and one index a pixel.
inline std::size_t indexed_png_row_bytes(int width) { return 1 + static_cast<std::size_t>(width); }

// The row filters used here: none, or each byte less the one to its left (PNG's Sub).
enum class PngFilter : std::uint8_t { kNone = 0, kSub = 1 };

// The filter that leaves the fewer bits to code for a picture of `width` x `height` colour
// indices shown `across` times across. Shown once or twice across: Sub where neighbouring
// indices differ by little (a palette in order of brightness, as vorline-prep writes it)
// or where each pixel comes twice (the copy is then a zero, nearly free, where without the
// filter it is a second index: a match needs three bytes), none where the indices are
// unrelated; judged by the entropy of the pixels unlike their left neighbour, as indices
// and as differences. Three or more times across: none.
PngFilter choose_png_filter(std::span<const std::uint8_t> pixels, int width, int height,
                            int across);

// Writes one row of the image data into `row` (indexed_png_row_bytes(indices.size())): the
// filter byte, then the indices as `filter` makes them.
void filter_png_row(PngFilter filter, std::span<const std::uint8_t> indices, std::uint8_t* row);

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
