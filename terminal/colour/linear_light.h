#pragma once
// Colour in linear light: the light a screen gives off, in which colours average and mix as
// the eye sees them from afar. sRGB codes (0..255) are not linear: their middle, 128, gives
// about a fifth of white's light.

#include <array>

namespace vorline::terminal {

// An sRGB value 0..1 as linear light 0..1.
float srgb_to_linear(double v);

// Every 8-bit sRGB code as linear light.
const std::array<float, 256>& linear_of_8bit();

}  // namespace vorline::terminal
