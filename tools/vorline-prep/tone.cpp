/*
 * Turns RGBA pixels into linear luminance and adjusts grey levels in place. The two transfer
 * functions link the linear values with the encoded levels that the stretch, gamma and inversion
 * expect. percentile_range only measures, and its result is handed to stretch_levels; to_index
 * ends the chain with a byte.
 */
#include "tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "luminance.h"
#include "terminal/colour/srgb.h"

namespace vorline::prep {
namespace {

// Needs at least one value, and reorders them. For 101 values, fraction 0.01 gives rank 1, the
// second smallest.
float at_rank(std::vector<float>& values, double fraction) {
  const auto rank =
      static_cast<std::size_t>(std::lround(fraction * static_cast<double>(values.size() - 1)));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank),
                   values.end());
  return values[rank];
}

float power(float x, float y) { return std::pow(x, y); }

}  // namespace

float srgb_to_linear(float encoded) { return terminal::srgb_decode(encoded, power); }

float linear_to_srgb(float linear) { return terminal::srgb_encode(linear, power); }

// Built once, on the first call, and shared from then on, so that 8-bit samples need no power
// function each.
const std::array<float, 256>& linear_of_8bit() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = srgb_to_linear(static_cast<float>(i) / 255.0f);
    }
    return t;
  }();
  return table;
}

std::vector<float> linear_luminance(const RgbaImage& image) {
  const std::array<float, 256>& lin = linear_of_8bit();
  const std::size_t count =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::vector<float> result(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &image.rgba[i * 4];
    result[i] = luminance_over_black(lin, p[0], p[1], p[2], p[3]);
  }
  return result;
}

LevelRange percentile_range(std::span<const float> levels) {
  if (levels.empty()) {
    return {};
  }
  // A copy, since at_rank shuffles what it searches and the levels must stay in pixel order.
  std::vector<float> copy(levels.begin(), levels.end());
  const float low = at_rank(copy, kStretchClip);
  const float high = at_rank(copy, 1.0 - kStretchClip);
  return {low, high};
}

void stretch_levels(std::span<float> levels, LevelRange range) {
  const float span = range.high - range.low;
  // Written as a negation so that a NaN span also returns, and the division below never meets
  // zero.
  if (!(span >= 1.0f / 255.0f)) {
    return;
  }
  for (float& v : levels) {
    v = std::clamp((v - range.low) / span, 0.0f, 1.0f);
  }
}

void apply_gamma(std::span<float> levels, double gamma) {
  // Leaves the levels exactly as they are, without clamping. Otherwise gamma must be above 0;
  // gamma 2 lifts 0.25 to 0.5.
  if (gamma == 1.0) {
    return;
  }
  const float exponent = static_cast<float>(1.0 / gamma);
  for (float& v : levels) {
    v = std::pow(std::clamp(v, 0.0f, 1.0f), exponent);
  }
}

void invert_levels(std::span<float> levels) {
  for (float& v : levels) {
    v = 1.0f - v;
  }
}

std::uint8_t to_index(float level) {
  // Clamped first so that the result fits a byte; 0.5 scales to 127.5 and rounds away from zero to
  // 128.
  const float scaled = std::clamp(level, 0.0f, 1.0f) * 255.0f;
  return static_cast<std::uint8_t>(std::lround(scaled));
}

}  // namespace vorline::prep
