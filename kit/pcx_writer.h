#pragma once
// Writes 8-bit, one-plane PCX files: test fixtures, the sample pictures, vorline-prep.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorline::kit {

struct Rgb8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

struct PcxPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // width * height colour indices, row by row
  std::uint16_t x_min = 0;            // where the picture's top-left pixel goes
  std::uint16_t y_min = 0;
  // Written as the 256-colour palette after the image data (with the marker 12), in a
  // version 5 file; without one the file is version 5 with no palette block.
  std::optional<std::array<Rgb8, 256>> palette;
};

// The palette in which colour index i is grey level i.
std::array<Rgb8, 256> grey_palette();

// The whole file: 128-byte header, run-length coded scan lines (padded to an even number
// of bytes, runs never crossing a scan line), then the palette block if there is one.
std::vector<std::uint8_t> encode_pcx(const PcxPicture& picture);

}  // namespace vorline::kit
