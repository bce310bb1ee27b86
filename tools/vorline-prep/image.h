#pragma once
// A decoded picture: 8-bit sRGB channels with straight (not premultiplied) alpha.

#include <cstdint>
#include <vector>

namespace vorline::prep {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row by row, top row first
};

}  // namespace vorline::prep
