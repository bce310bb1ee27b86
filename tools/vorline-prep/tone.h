#pragma once
// Brightness: from sRGB colour to one grey level, and the adjustments made to the levels.
//
// Luminance is taken in linear light (Rec. 709 weights on linearised sRGB), which is also
// where the resampling averages, so a shrunk picture keeps its overall brightness. The
// levels are then encoded back to sRGB, because the grey palette shows index i as the sRGB
// grey i; the stretch, gamma and inversion work on these encoded levels, as the eye sees
// them and as vorline's four bands of 64 cut them.

#include <cstdint>
#include <span>
#include <vector>

#include "image.h"

namespace vorline::prep {

// sRGB transfer function, both ways, on 0 ... 1.
float srgb_to_linear(float encoded);
float linear_to_srgb(float linear);

// Linear-light luminance of every pixel, 0 ... 1, alpha composited over black.
std::vector<float> linear_luminance(const RgbaImage& image);

// The fraction of the levels at each end that the stretch ignores.
inline constexpr double kStretchClip = 0.01;

// The levels (0 ... 1) at the 1st and 99th percentile.
struct LevelRange {
  float low = 0.0f;
  float high = 1.0f;
};
LevelRange percentile_range(std::span<const float> levels);

// Maps low to 0 and high to 1, clamping what lies beyond. A range narrower than one grey
// step (a flat picture) is left alone: there is nothing to spread.
void stretch_levels(std::span<float> levels, LevelRange range);

// v becomes v^(1 / gamma).
void apply_gamma(std::span<float> levels, double gamma);

void invert_levels(std::span<float> levels);

// A level 0 ... 1 as the colour index of the grey palette, rounded to nearest.
std::uint8_t to_index(float level);

}  // namespace vorline::prep
