#pragma once
// Screens for the presenter tests: a palette and pixels of noise from fixed seeds, so that
// every pixel shows and a wrong one is seen, and the capture box as capture mode draws it.

#include <cstdint>
#include <vector>

#include "kit/palette.h"
#include "kit/screen.h"

namespace vorline::test {

// A palette of distinct 6-bit colours, none of them the default one.
kit::Palette test_palette(int seed);

// Every pixel of the screen a pseudo-random index, the same ones for the same seed.
void fill_noise(kit::Screen& s, std::uint32_t seed);

// A graphics screen of noise in test_palette(palette_seed), current colour 255.
kit::Screen noisy_screen(int palette_seed, std::uint32_t noise_seed);

// A palette of 64 greys, four entries each: entry i is grey i / 4, as grey pictures are made.
kit::Palette grey_palette();

// A graphics screen of a smooth ramp across and down, current colour 255.
kit::Screen ramp_screen(const kit::Palette& palette);

// Pictures whose colours a pixel presenter must keep apart or bring together: distinct
// colours in noise and in a smooth ramp, and palettes in which many entries hold one
// colour (four entries per grey; one colour in every entry).
struct NamedScreen {
  const char* name;
  kit::Screen screen;
};
std::vector<NamedScreen> colour_pictures();

// The capture box (79 x 48 pixels) with its top-left corner at (x, y), drawn by xor in
// colour 255; drawn twice at the same place it is gone.
void box(kit::Screen& s, int x, int y);

}  // namespace vorline::test
