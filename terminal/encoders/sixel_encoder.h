#pragma once
// Turns a rectangle of the scaled graphics screen into one sixel image (DCS q ... ST).
//
// The image keeps what is under its unset bits (P2 = 1), declares its size with raster
// attributes at a 1:1 pixel aspect, and uses colour register i for palette index i, each
// register defined on first use in percent (and then selected with a # of its own, since
// xterm does not select a register by defining it): 6-bit channels survive exactly, because 64
// values spread over 0 ... 100 never share a percent.
//
// Speed comes from working on picture pixels, not terminal pixels: a six-row band touches at
// most a few picture rows, each picture column is one run of sx identical sixels, and each
// band lists only the colours that occur in it, each as sparse spans (run-length coded
// with `!n`).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/palette.h"
#include "kit/rect.h"
#include "terminal/geometry/pixel_scale.h"

namespace vorline::terminal {

// The percent a 6-bit channel is sent as, and the channel a percent stands for.
constexpr int sixel_percent(int v6) { return (v6 * 100 + 31) / 63; }
constexpr int sixel_channel(int percent) { return (percent * 63 + 50) / 100; }

class SixelEncoder {
 public:
  // Appends the sixel image of `rect`, in terminal pixels of the scaled screen
  // (scale.width_px() x scale.height_px(), each picture row as tall as the scale's pattern
  // makes it), of the screen `pixels` (320 x 200 colour indices). Nothing is
  // appended for an empty rectangle.
  void encode(std::span<const std::uint8_t> pixels, const kit::Palette& palette, PixelScale scale,
              const kit::Rect& rect, std::string& out);

 private:
  struct Span {
    std::uint16_t start;  // terminal column, from the rectangle's left edge
    std::uint16_t width;
    std::uint8_t bits;  // sixel bits, bit k for the band's row k
  };
  struct ColumnRun {
    std::uint16_t src;  // picture column
    std::uint16_t width;
  };

  std::array<std::vector<Span>, 256> spans_;
  std::vector<std::uint8_t> used_;
  std::vector<ColumnRun> columns_;
  std::array<bool, 256> defined_{};
};

}  // namespace vorline::terminal
