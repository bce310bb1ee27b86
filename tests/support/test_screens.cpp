/*
 * Builds repeatable pictures for checking colours: palettes and pixel indices come from formulas
 * and seeds, so the same arguments give the same content. colour_pictures() pairs two index
 * patterns with several palettes, so that indices and colours vary separately.
 */
#include "support/test_screens.h"

#include <cstddef>
#include <vector>

namespace vorline::test {

// With a seed of 0 or more, channels stay within 0 ... 63 and all 256 entries differ: red and
// green repeat every 64 entries, but blue has then moved on by 16 (seed 0: entries 0 and 64 have
// blue 0 and 16).
kit::Palette test_palette(int seed) {
  kit::Palette p{};
  for (int i = 0; i < 256; ++i) {
    p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>((i + seed) % 64),
                                      static_cast<std::uint8_t>((i * 7 + seed) % 64),
                                      static_cast<std::uint8_t>((i / 4 * 5 + seed) % 64)};
  }
  return p;
}

void fill_noise(kit::Screen& s, std::uint32_t seed) {
  std::vector<std::uint8_t> row(kit::kScreenWidth);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (auto& v : row) {
      seed = seed * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of such a generator repeat after short periods.
      v = static_cast<std::uint8_t>(seed >> 24);
    }
    s.put_row(0, y, row);
  }
}

kit::Screen noisy_screen(int palette_seed, std::uint32_t noise_seed) {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  s.set_palette(test_palette(palette_seed));
  fill_noise(s, noise_seed);
  s.set_color(255);
  return s;
}

kit::Palette grey_palette() {
  kit::Palette p{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i / 4);
    p[static_cast<std::size_t>(i)] = {v, v, v};
  }
  return p;
}

kit::Screen ramp_screen(const kit::Palette& palette) {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  s.set_palette(palette);
  std::vector<std::uint8_t> row(kit::kScreenWidth);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      // The index rises by 3 for every 5 pixels across, and the cast wraps it: a quotient of 256
      // becomes 0.
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x * 3 + y) / 5);
    }
    s.put_row(0, y, row);
  }
  s.set_color(255);
  return s;
}

std::vector<NamedScreen> colour_pictures() {
  std::vector<NamedScreen> out;
  out.push_back({"noise, distinct colours", noisy_screen(3, 7)});
  out.push_back({"ramp, distinct colours", ramp_screen(test_palette(5))});
  kit::Screen grey_noise = noisy_screen(3, 7);
  grey_noise.set_palette(grey_palette());
  out.push_back({"noise, four entries per grey", grey_noise});
  out.push_back({"ramp, four entries per grey", ramp_screen(grey_palette())});
  kit::Screen one = noisy_screen(3, 7);
  kit::Palette same{};
  same.fill({40, 12, 33});
  one.set_palette(same);
  out.push_back({"noise, one colour in every entry", one});
  return out;
}

// With x 10 and y 20 the call gets 10, 88, 20 and 67, both x values first; colour 255 stays set
// afterwards.
void box(kit::Screen& s, int x, int y) {
  s.set_color(255);
  s.draw_box_xor(static_cast<std::int16_t>(x), static_cast<std::int16_t>(x + 78),
                 static_cast<std::int16_t>(y), static_cast<std::int16_t>(y + 47));
}

}  // namespace vorline::test
