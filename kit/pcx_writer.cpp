// Writes 8-bit, one-plane, run-length coded PCX files of version 5.

#include "kit/pcx_writer.h"

#include <stdexcept>

namespace vorline::kit {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr int kMaxRun = 63;  // the count's six bits
constexpr std::uint8_t kCountFlag = 0xC0;
constexpr std::uint16_t kDotsPerInch = 72;
constexpr std::uint16_t kPaletteInfoColor = 1;
constexpr std::uint16_t kPaletteInfoGrey = 2;

void put_word(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_run(std::vector<std::uint8_t>& out, std::uint8_t value, int count) {
  // A lone byte below 192 stands for itself; anything else needs a count byte.
  if (count == 1 && value < kCountFlag) {
    out.push_back(value);
    return;
  }
  out.push_back(static_cast<std::uint8_t>(kCountFlag | count));
  out.push_back(value);
}

}  // namespace

std::array<Rgb8, 256> grey_palette() {
  std::array<Rgb8, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette[i] = Rgb8{v, v, v};
  }
  return palette;
}

std::vector<std::uint8_t> encode_pcx(const PcxPicture& picture) {
  const int width = picture.width;
  const int height = picture.height;
  if (width < 1 || height < 1 || picture.x_min + width - 1 > 0xFFFF ||
      picture.y_min + height - 1 > 0xFFFF) {
    throw std::invalid_argument("encode_pcx: the picture needs 1 ... 65536 - min columns and rows");
  }
  if (picture.indices.size() !=
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("encode_pcx: indices must hold width * height colour indices");
  }

  // Readers expect an even number of bytes a scan line; an odd width gets one padding byte.
  const int bytes_per_line = (width + 1) / 2 * 2;
  if (bytes_per_line > 0xFFFF) {
    throw std::invalid_argument("encode_pcx: picture too wide");
  }

  std::vector<std::uint8_t> out(kHeaderSize, 0);
  out[0] = 10;  // manufacturer: ZSoft
  out[1] = 5;   // version 5: may carry a 256-colour palette at the end
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel in each plane
  put_word(out, 4, picture.x_min);
  put_word(out, 6, picture.y_min);
  put_word(out, 8, static_cast<std::uint16_t>(picture.x_min + width - 1));
  put_word(out, 10, static_cast<std::uint16_t>(picture.y_min + height - 1));
  put_word(out, 12, kDotsPerInch);
  put_word(out, 14, kDotsPerInch);
  out[65] = 1;  // one plane: each byte is a colour index
  put_word(out, 66, static_cast<std::uint16_t>(bytes_per_line));
  const bool grey = picture.palette && *picture.palette == grey_palette();
  put_word(out, 68, grey ? kPaletteInfoGrey : kPaletteInfoColor);

  out.reserve(kHeaderSize +
              static_cast<std::size_t>(bytes_per_line) * static_cast<std::size_t>(height) * 2 +
              769);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row =
        picture.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    auto at = [&](int x) -> std::uint8_t { return x < width ? row[x] : 0; };
    // Runs stop at the end of each scan line, as most readers assume.
    int x = 0;
    while (x < bytes_per_line) {
      const std::uint8_t value = at(x);
      int run = 1;
      while (x + run < bytes_per_line && run < kMaxRun && at(x + run) == value) {
        ++run;
      }
      put_run(out, value, run);
      x += run;
    }
  }

  if (picture.palette) {
    out.push_back(12);  // the palette block's marker
    for (const Rgb8& c : *picture.palette) {
      out.push_back(c.r);
      out.push_back(c.g);
      out.push_back(c.b);
    }
  }
  return out;
}

}  // namespace vorline::kit
