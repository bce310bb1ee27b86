#pragma once
// What the measuring tools draw: the built-in pictures (random indices, the worst case for a
// diff, and one flat colour) and the capture box walked as capture mode moves it.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kit/screen.h"

namespace vorline::measure {

struct Picture {
  std::string name;
  kit::Screen screen;
};

inline kit::Screen blank() {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  return s;
}

inline Picture noisy() {
  kit::Screen s = blank();
  std::mt19937 rng(1);
  std::vector<std::uint8_t> row(kit::kScreenWidth);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (auto& p : row) {
      p = static_cast<std::uint8_t>(rng());
    }
    s.put_row(0, y, row);
  }
  return {"noisy", s};
}

inline Picture flat() {
  kit::Screen s = blank();
  const std::vector<std::uint8_t> row(kit::kScreenWidth, 0x17);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    s.put_row(0, y, row);
  }
  return {"flat", s};
}

// The capture box with its top-left corner at (x, y), drawn by xor in colour 255.
inline void box(kit::Screen& s, int x, int y) {
  s.set_color(255);
  s.draw_box_xor(static_cast<std::int16_t>(x), static_cast<std::int16_t>(x + 78),
                 static_cast<std::int16_t>(y), static_cast<std::int16_t>(y + 47));
}

// One step of the box as capture mode takes it: erased where it was, drawn (dx, dy) on.
inline void move_box(kit::Screen& s, int& x, int& y, int dx, int dy) {
  box(s, x, y);
  x += dx;
  y += dy;
  box(s, x, y);
}

// The walk the tools time: kWalkSteps one-pixel moves in each direction in turn, right,
// down, left and up, back to where it started.
struct Step {
  int dx, dy;
};
inline constexpr Step kWalk[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
inline constexpr int kWalkSteps = 40;

}  // namespace vorline::measure
