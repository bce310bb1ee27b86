#include "terminal/geometry/outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "kit/palette.h"

namespace vorline::terminal {
namespace {

struct Grey {
  int index;  // palette index, or the grey level for any colour
  Rgb rgb;
  double lightness;
};

// How far `grey` stands out at worst: from the picture under it and from black.
double contrast(const Grey& grey, double under) {
  return std::min(std::abs(grey.lightness - under), grey.lightness);
}

int best_of(std::span<const Grey> greys, Rgb under) {
  const double l = lightness(under);
  const Grey* best = greys.data();
  double best_contrast = contrast(*best, l);
  for (const Grey& g : greys) {
    const double c = contrast(g, l);
    if (c > best_contrast) {
      best = &g;
      best_contrast = c;
    }
  }
  return best->index;
}

std::vector<Grey> greys_of(std::span<const int> indices) {
  std::vector<Grey> greys;
  for (const int i : indices) {
    greys.push_back(Grey{i, indexed_rgb(i), lightness(indexed_rgb(i))});
  }
  return greys;
}

// Every grey level, for colours shown as they are.
const std::vector<Grey>& all_greys() {
  static const std::vector<Grey> greys = [] {
    std::vector<Grey> g;
    for (int v = 0; v < 256; ++v) {
      const Rgb rgb = static_cast<Rgb>(v) * 0x010101u;
      g.push_back(Grey{v, rgb, lightness(rgb)});
    }
    return g;
  }();
  return greys;
}

// The greys of 256 colours: the cube's six and the ramp's 24 (0..15 are themed).
const std::vector<Grey>& greys_256() {
  static const std::vector<Grey> greys = [] {
    std::vector<int> indices = {16, 59, 102, 145, 188, 231};
    for (int i = 232; i < 256; ++i) {
      indices.push_back(i);
    }
    return greys_of(indices);
  }();
  return greys;
}

// The greys of 16 colours: black, dark grey, light grey, white.
const std::vector<Grey>& greys_16() {
  static const std::vector<Grey> greys = greys_of(std::array{0, 8, 7, 15});
  return greys;
}

}  // namespace

void remove_outlines(const kit::Screen& screen, std::span<std::uint8_t> base) {
  const auto pixels = screen.pixels();
  std::copy(pixels.begin(), pixels.end(), base.begin());
  for (const kit::Outline& o : screen.outlines()) {
    for_each_outline_pixel(o, [&](int x, int y) {
      auto& p = base[static_cast<std::size_t>(y * kit::kScreenWidth + x)];
      p = static_cast<std::uint8_t>(p ^ o.color);
    });
  }
}

std::array<std::uint8_t, 256> outline_indices(const kit::Palette& palette) {
  std::vector<Grey> entries;
  entries.reserve(256);
  for (std::size_t i = 0; i < 256; ++i) {
    const kit::Rgb6 c = palette[i];
    const Rgb rgb = static_cast<Rgb>(kit::widen6(c.r)) << 16 |
                    static_cast<Rgb>(kit::widen6(c.g)) << 8 | static_cast<Rgb>(kit::widen6(c.b));
    entries.push_back(Grey{static_cast<int>(i), rgb, lightness(rgb)});
  }
  std::array<std::uint8_t, 256> indices{};
  for (std::size_t i = 0; i < 256; ++i) {
    // Entries of the same colour have the same answer (a grey palette of 256 entries holds
    // 64 greys at the palette's depth): the first of them finds it.
    std::size_t same = 0;
    while (same < i && entries[same].rgb != entries[i].rgb) {
      ++same;
    }
    indices[i] =
        same < i ? indices[same] : static_cast<std::uint8_t>(best_of(entries, entries[i].rgb));
  }
  return indices;
}

void show_outlines_in_palette(const kit::Screen& screen, std::span<std::uint8_t> shown) {
  remove_outlines(screen, shown);
  if (screen.outlines().empty()) {
    return;
  }
  const std::array<std::uint8_t, 256> indices = outline_indices(screen.palette());
  // Every outline pixel is read as the base before any is changed: outlines may meet.
  std::vector<std::size_t> ring;
  for (const kit::Outline& o : screen.outlines()) {
    for_each_outline_pixel(o, [&](int x, int y) {
      ring.push_back(static_cast<std::size_t>(y * kit::kScreenWidth + x));
    });
  }
  std::vector<std::uint8_t> base(ring.size());
  for (std::size_t k = 0; k < ring.size(); ++k) {
    base[k] = shown[ring[k]];
  }
  for (std::size_t k = 0; k < ring.size(); ++k) {
    shown[ring[k]] = indices[base[k]];
  }
}

Rgb outline_colour(Rgb under) { return static_cast<Rgb>(best_of(all_greys(), under)) * 0x010101u; }

int outline_index(int palette_size, Rgb under) {
  return best_of(palette_size <= 16 ? greys_16() : greys_256(), under);
}

}  // namespace vorline::terminal
