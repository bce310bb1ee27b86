#include "dither.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "bands.h"
#include "parity_diffusion.h"
#include "tone.h"

namespace vorline::prep {
namespace {

int tone_of(float level) { return to_index(level) / kIndicesPerTone; }

float middle_of(int tone) {
  // The middle index of the tone's run, a whole index.
  const int middle = tone * kIndicesPerTone + kIndicesPerTone / 2;
  return static_cast<float>(middle) / 255.0f;
}

std::uint8_t middle_index(int tone) {
  return static_cast<std::uint8_t>(tone * kIndicesPerTone + kIndicesPerTone / 2);
}

// Floyd and Steinberg within each parity's rows, every pixel taking its part.
void diffuse(std::span<const float> levels, Size size, std::vector<std::uint8_t>& out) {
  diffuse_by_parity(
      size, [](std::size_t) { return true; },
      [&](std::size_t i, float passed) {
        const float wanted = levels[i] + passed;
        const int tone = tone_of(wanted);
        out[i] = middle_index(tone);
        return wanted - middle_of(tone);
      });
}

// Bayer's 4 x 4 pattern over each parity's rows, the threshold moving through one tone;
// `smooth_only` fades it out where the levels change by more than kSmoothEdge of a tone from
// one pixel to the next (read rows: two apart), so that edges stay sharp and only gradients
// and soft shading get the mixed characters between two tones.
constexpr float kSmoothEdge = 0.5f;
void ordered(std::span<const float> levels, Size size, std::vector<std::uint8_t>& out,
             bool smooth_only = false) {
  constexpr std::array<std::array<int, 4>, 4> kBayer = {{
      {0, 8, 2, 10},
      {12, 4, 14, 6},
      {3, 11, 1, 9},
      {15, 7, 13, 5},
  }};
  const float tone_step = static_cast<float>(kIndicesPerTone) / 255.0f;
  const auto width = static_cast<std::size_t>(size.width);
  for (int y = 0; y < size.height; ++y) {
    const auto& pattern = kBayer[static_cast<std::size_t>((y / 2) % 4)];
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      float offset = (static_cast<float>(pattern[x % 4]) + 0.5f) / 16.0f - 0.5f;
      if (smooth_only) {
        const auto at = [&](int dx, int dy) {
          const int cx = std::clamp(static_cast<int>(x) + dx, 0, size.width - 1);
          const int cy = std::clamp(y + dy, 0, size.height - 1);
          return levels[static_cast<std::size_t>(cy) * width + static_cast<std::size_t>(cx)];
        };
        const float across = std::abs(at(1, 0) - at(-1, 0)) / 2.0f;
        const float down = std::abs(at(0, 2) - at(0, -2)) / 2.0f;
        const float edge = std::max(across, down) / tone_step;
        offset *= std::clamp(1.0f - edge / kSmoothEdge, 0.0f, 1.0f);
      }
      out[i] = middle_index(tone_of(levels[i] + offset * tone_step));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> dither_to_tones(std::span<const float> levels, Size size, Dither dither) {
  std::vector<std::uint8_t> out(levels.size());
  switch (dither) {
    case Dither::kNone:
    case Dither::kDark:
      for (std::size_t i = 0; i < levels.size(); ++i) {
        out[i] = middle_index(tone_of(levels[i]));
      }
      break;
    case Dither::kDiffuse:
      diffuse(levels, size, out);
      break;
    case Dither::kOrdered:
      ordered(levels, size, out);
      break;
    case Dither::kSmooth:
      ordered(levels, size, out, true);
      break;
  }
  return out;
}

}  // namespace vorline::prep
