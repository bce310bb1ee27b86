#pragma once
// Reads a PNG file as the pixel presenters write one (terminal/encoders/indexed_png.h):
// 8-bit colour indices with a full palette (colour type 3), not interlaced, each row with
// filter 0. Every chunk's CRC is checked.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vorline::test {

struct IndexedPng {
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue for each pixel, row by row
};

// The pixels as RGB, or an error message.
std::variant<std::string, IndexedPng> read_indexed_png(const std::vector<std::uint8_t>& file);

}  // namespace vorline::test
