#pragma once
// One pixel's light: linear-light luminance (Rec. 709 weights on linearised sRGB), with
// straight alpha taken as coverage over black. The whole-picture path and the row-by-row
// decoder both go through here, so that a picture gives the same levels either way.

#include <array>
#include <cstdint>

namespace vorline::prep {

// Rec. 709 / sRGB primaries: the share of red, green and blue in luminance.
inline constexpr float kRedWeight = 0.2126f;
inline constexpr float kGreenWeight = 0.7152f;
inline constexpr float kBlueWeight = 0.0722f;

// srgb_to_linear of every 8-bit code i / 255.
const std::array<float, 256>& linear_of_8bit();

// The luminance of linear red, green and blue, over black with alpha / alpha_max coverage.
inline float luminance_over_black(float red, float green, float blue, float alpha,
                                  float alpha_max) {
  const float luminance = kRedWeight * red + kGreenWeight * green + kBlueWeight * blue;
  return luminance * alpha / alpha_max;
}

inline float luminance_over_black(const std::array<float, 256>& lin, std::uint8_t r, std::uint8_t g,
                                  std::uint8_t b, std::uint8_t a) {
  return luminance_over_black(lin[r], lin[g], lin[b], static_cast<float>(a), 255.0f);
}

}  // namespace vorline::prep
