#include "kit/palette.h"

namespace vorline::kit {
namespace {

// The adapter's default 256-colour palette: 16 EGA colours, 16 greys, then nine runs of 24
// hues (three intensities, each at three saturations), then 8 entries that this mode sets
// to alternate black and white.
Palette make_default_palette() {
  Palette p{};
  static constexpr std::uint8_t kEga[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) {
    p[static_cast<std::size_t>(i)] = {kEga[i][0], kEga[i][1], kEga[i][2]};
  }
  static constexpr std::uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                              28, 32, 36, 40, 45, 50, 56, 63};
  for (std::size_t i = 0; i < 16; ++i) {
    p[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  }
  // Each run walks the colour wheel blue -> magenta -> red -> yellow -> green -> cyan -> blue
  // in 24 steps over five channel levels, from the run's lowest level to its highest.
  static constexpr std::uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  std::size_t index = 32;
  for (const auto& lv : kLevels) {
    for (int step = 0; step < 24; ++step) {
      const int phase = step / 4;  // which edge of the wheel
      const int k = step % 4;      // position along it
      const std::uint8_t lo = lv[0];
      const std::uint8_t hi = lv[4];
      const std::uint8_t up = lv[k];
      const std::uint8_t down = lv[4 - k];
      Rgb6 c{};
      switch (phase) {
        case 0:
          c = {up, lo, hi};
          break;  // blue -> magenta: red rises
        case 1:
          c = {hi, lo, down};
          break;  // magenta -> red: blue falls
        case 2:
          c = {hi, up, lo};
          break;  // red -> yellow: green rises
        case 3:
          c = {down, hi, lo};
          break;  // yellow -> green: red falls
        case 4:
          c = {lo, hi, up};
          break;  // green -> cyan: blue rises
        default:
          c = {lo, down, hi};
          break;  // cyan -> blue: green falls
      }
      p[index++] = c;
    }
  }
  for (std::size_t i = 248; i < 256; ++i) {
    const std::uint8_t v = (i % 2 == 1) ? 63 : 0;
    p[i] = {v, v, v};
  }
  return p;
}

}  // namespace

const Palette& default_palette() {
  static const Palette palette = make_default_palette();
  return palette;
}

}  // namespace vorline::kit
