#include "dither.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "bands.h"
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

// Floyd-Steinberg within each parity's rows: the error goes right and to the next row of
// the same parity, two rows down.
void diffuse(std::span<const float> levels, Size size, std::vector<std::uint8_t>& out) {
  const auto width = static_cast<std::size_t>(size.width);
  for (int parity = 0; parity < 2; ++parity) {
    std::vector<float> here(width + 2, 0.0f);
    std::vector<float> below(width + 2, 0.0f);
    for (int y = parity; y < size.height; y += 2) {
      const std::size_t row = static_cast<std::size_t>(y) * width;
      for (std::size_t x = 0; x < width; ++x) {
        const float wanted = levels[row + x] + here[x + 1];
        const int tone = tone_of(wanted);
        out[row + x] = middle_index(tone);
        const float error = wanted - middle_of(tone);
        here[x + 2] += error * 7.0f / 16.0f;
        below[x] += error * 3.0f / 16.0f;
        below[x + 1] += error * 5.0f / 16.0f;
        below[x + 2] += error * 1.0f / 16.0f;
      }
      here.swap(below);
      std::fill(below.begin(), below.end(), 0.0f);
    }
  }
}

// Bayer's 4 x 4 pattern over each parity's rows, the threshold moving through one tone.
void ordered(std::span<const float> levels, Size size, std::vector<std::uint8_t>& out) {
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
      const float offset = (static_cast<float>(pattern[x % 4]) + 0.5f) / 16.0f - 0.5f;
      out[i] = middle_index(tone_of(levels[i] + offset * tone_step));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> dither_to_tones(std::span<const float> levels, Size size, Dither dither) {
  std::vector<std::uint8_t> out(levels.size());
  switch (dither) {
    case Dither::kNone:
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
  }
  return out;
}

}  // namespace vorline::prep
