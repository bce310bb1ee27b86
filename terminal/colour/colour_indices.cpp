#include "terminal/colour/colour_indices.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "terminal/colour/linear_light.h"
#include "terminal/colour/srgb.h"

namespace vorline::terminal {
namespace {

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The Linux console's default colours, which are the VGA's, in SGR order (30..37, 90..97).
constexpr std::array<Rgb, 16> kVga = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

struct Linear {
  float r, g, b;
};

Linear linear(Rgb c) {
  const auto& t = linear_of_8bit();
  return {t[c >> 16], t[(c >> 8) & 0xFF], t[c & 0xFF]};
}

float squared(float v) { return v * v; }

float distance2(const Linear& a, const Linear& b) {
  return squared(a.r - b.r) + squared(a.g - b.g) + squared(a.b - b.b);
}

// For every 8-bit code, the cube level nearest in linear light (0..5).
const std::array<std::uint8_t, 256>& nearest_cube_level() {
  static const std::array<std::uint8_t, 256> table = [] {
    const auto& lin = linear_of_8bit();
    std::array<std::uint8_t, 256> t{};
    for (std::size_t v = 0; v < 256; ++v) {
      std::size_t best = 0;
      for (std::size_t k = 1; k < kCubeLevels.size(); ++k) {
        if (std::abs(lin[v] - lin[static_cast<std::size_t>(kCubeLevels[k])]) <
            std::abs(lin[v] - lin[static_cast<std::size_t>(kCubeLevels[best])])) {
          best = k;
        }
      }
      t[v] = static_cast<std::uint8_t>(best);
    }
    return t;
  }();
  return table;
}

Rgb grey(int v) {
  const auto u = static_cast<Rgb>(v);
  return u << 16 | u << 8 | u;
}

constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// How much of b a mix of a and b needs to come nearest to c, 0..1.
float share_of(const Linear& c, const Linear& a, const Linear& b) {
  const Linear d{b.r - a.r, b.g - a.g, b.b - a.b};
  const float length2 = d.r * d.r + d.g * d.g + d.b * d.b;
  if (length2 <= 0.0f) {
    return 0.0f;
  }
  const float t = ((c.r - a.r) * d.r + (c.g - a.g) * d.g + (c.b - a.b) * d.b) / length2;
  return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

// The two colours to mix for c: the pair whose mix comes nearest, with a charge for the
// contrast the pattern shows (black and white mix to any grey, but two neighbouring greys
// show the same grey with far less grain).
std::uint16_t best_pair(const Linear& c) {
  constexpr float kGrainCharge = 0.02f;
  std::array<Linear, 16> pal{};
  for (std::size_t i = 0; i < 16; ++i) {
    pal[i] = linear(kVga[i]);
  }
  float best = 1e9f;
  std::uint16_t pair = 0;
  for (std::size_t a = 0; a < 16; ++a) {
    for (std::size_t b = a; b < 16; ++b) {
      const float t = share_of(c, pal[a], pal[b]);
      const Linear mix{pal[a].r + t * (pal[b].r - pal[a].r), pal[a].g + t * (pal[b].g - pal[a].g),
                       pal[a].b + t * (pal[b].b - pal[a].b)};
      const float cost =
          distance2(c, mix) + kGrainCharge * t * (1.0f - t) * distance2(pal[a], pal[b]);
      if (cost < best) {
        best = cost;
        pair = static_cast<std::uint16_t>(a << 4 | b);
      }
    }
  }
  return pair;
}

}  // namespace

double lightness(Rgb c) {
  const Linear l = linear(c);
  const double y = 0.2126 * l.r + 0.7152 * l.g + 0.0722 * l.b;
  return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y;
}

Rgb indexed_rgb(int index) {
  if (index < 0 || index > 255) {
    return 0;
  }
  if (index < 16) {
    return kVga[static_cast<std::size_t>(index)];
  }
  if (index >= 232) {
    return grey(8 + 10 * (index - 232));
  }
  const int i = index - 16;
  const auto level = [](int k) {
    return static_cast<Rgb>(kCubeLevels[static_cast<std::size_t>(k)]);
  };
  return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

int nearest_256(Rgb colour) {
  const auto& level = nearest_cube_level();
  const int r = level[colour >> 16];
  const int g = level[(colour >> 8) & 0xFF];
  const int b = level[colour & 0xFF];
  const int cube = 16 + 36 * r + 6 * g + b;
  const Linear c = linear(colour);
  // The ramp grey nearest to a colour is the one nearest to its channels' mean: one of the
  // two around the mean's sRGB code, whichever is nearer in light.
  const float mean = (c.r + c.g + c.b) / 3.0f;
  const auto& lin = linear_of_8bit();
  const float step = std::clamp(mean * kLinearSteps + 0.5f, 0.0f, static_cast<float>(kLinearSteps));
  const int code = kSrgbCodeOfLinear[static_cast<std::size_t>(step)];
  const int around = std::clamp((code - 8) / 10, 0, 22);
  const auto off = [&](int k) {
    return std::abs(lin[static_cast<std::size_t>(8 + 10 * k)] - mean);
  };
  const int ramp = 232 + (off(around + 1) < off(around) ? around + 1 : around);
  return distance2(c, linear(indexed_rgb(ramp))) < distance2(c, linear(indexed_rgb(cube))) ? ramp
                                                                                           : cube;
}

int Dither16::index_at(Rgb colour, int x, int y) {
  if (pairs_.empty()) {
    pairs_.assign(1u << 15, 0xFFFF);
  }
  const Rgb key = (colour >> 9 & 0x7C00) | (colour >> 6 & 0x03E0) | (colour >> 3 & 0x001F);
  std::uint16_t& pair = pairs_[key];
  if (pair == 0xFFFF) {
    // The middle of the 5-bit cell, so that the choice does not lean to its dark corner.
    const Rgb centre = (key >> 10) << 19 | ((key >> 5) & 31) << 11 | (key & 31) << 3 | 0x040404;
    pair = best_pair(linear(centre));
  }
  const int a = pair >> 4;
  const int b = pair & 15;
  if (a == b) {
    return a;
  }
  const float t = share_of(linear(colour), linear(kVga[static_cast<std::size_t>(a)]),
                           linear(kVga[static_cast<std::size_t>(b)]));
  const float threshold = (static_cast<float>(kBayer4[y & 3][x & 3]) + 0.5f) / 16.0f;
  return t > threshold ? b : a;
}

}  // namespace vorline::terminal
