#pragma once
// The box outline, one rule for every presenter and colour depth.
//
// Where: the pixels kit::Screen::draw_box_xor changes for an outline, its top and bottom rows
// clipped on their own and the two side pixels of each row between, each once.
//
// In what colour: the old screen drew the outline as the exclusive-or of the pixel under it
// with the drawing colour. On a grey picture that is nearly the pixel itself where the grey
// is middling (index 127 ^ 255 is 128), and black where the picture is white, beside the
// black margin the picture stands on: the box vanished there. Here each outline pixel takes
// the colour that stands out most, in CIE lightness, from both the picture under it and
// black, among those the presenter shows: any grey in 24-bit colour, the greys of a
// terminal's palette at 256 and 16 colours, and the picture's own palette for presenters
// that show its colour indices (sixel, kitty, iTerm2 images), so that those stay exact
// pictures in the picture's colours.

#include <array>
#include <cstdint>
#include <span>

#include "kit/screen.h"
#include "terminal/colour/colour_indices.h"

namespace vorline::terminal {

// The least difference in lightness (CIE L*, 0..100) between an outline pixel and both the
// picture under it and black: met in every colour depth of the text blocks, and in the pixel
// presenters wherever the picture's palette holds both dark and light colours.
inline constexpr double kLeastOutlineContrast = 25.0;

// Calls f(x, y) for every on-screen pixel the outline covers, each once.
template <typename F>
void for_each_outline_pixel(const kit::Outline& outline, F&& f) {
  const int min_x = outline.rect.x;
  const int max_x = outline.rect.last_x();
  const int min_y = outline.rect.y;
  const int max_y = outline.rect.last_y();
  auto at = [&f](int x, int y) {
    if (x >= 0 && x < kit::kScreenWidth && y >= 0 && y < kit::kScreenHeight) {
      f(x, y);
    }
  };
  auto row = [&](int y) {
    for (int x = min_x; x <= max_x; ++x) {
      at(x, y);
    }
  };
  row(min_y);
  if (max_y != min_y) {
    row(max_y);
  }
  for (int y = min_y + 1; y <= max_y - 1; ++y) {
    at(min_x, y);
    if (max_x != min_x) {
      at(max_x, y);
    }
  }
}

// The screen's pixels with every outline's exclusive-or taken away again: the picture under
// the outlines, into `base` (kScreenWidth x kScreenHeight).
void remove_outlines(const kit::Screen& screen, std::span<std::uint8_t> base);

// The outline's colour over `under` where any colour can be shown (24-bit colour, images):
// the grey that stands out most from `under` and from black.
Rgb outline_colour(Rgb under);

// The same among the greys of a terminal's palette of 256 or 16 colours: the index.
int outline_index(int palette_size, Rgb under);

// For presenters that show the picture's own colours (sixel's colour registers, indexed
// images): for each colour index under an outline, the index of `palette` whose colour
// stands out most from it and from black.
std::array<std::uint8_t, 256> outline_indices(const kit::Palette& palette);

// The screen as those presenters show it: the base picture with every outline pixel at its
// outline index, into `shown`.
void show_outlines_in_palette(const kit::Screen& screen, std::span<std::uint8_t> shown);

}  // namespace vorline::terminal
