#pragma once
// The pictures between reading and the tones: a decoded picture held whole (small pictures,
// the tests and the scorer), and the grey picture that reading hands to the tone stage.

#include <cstdint>
#include <vector>

#include "fit.h"

namespace vorline::prep {

// 8-bit sRGB channels with straight (not premultiplied) alpha.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row by row, top row first
};

// Linear-light luminance, 0 ... 1, of a picture already shrunk (or grown) to the size the
// tone stage works at (prepare.h: working_size), right side up, over black.
struct GreyPicture {
  Size size;
  std::vector<float> linear;  // size.width * size.height values, row by row, top row first
};

}  // namespace vorline::prep
