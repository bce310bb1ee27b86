#pragma once
// A rectangle of whole units: screen pixels, terminal pixels, cells or half cells. The one
// rectangle type of the program, in one field order: left column, top row, width, height.

namespace vorline::kit {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // The rectangle from (x0, y0) to (x1, y1), both corners inside it.
  static constexpr Rect from_corners(int x0, int y0, int x1, int y1) {
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  // The last column and row inside it.
  constexpr int last_x() const { return x + width - 1; }
  constexpr int last_y() const { return y + height - 1; }
  constexpr bool empty() const { return width <= 0 || height <= 0; }
  constexpr bool contains(int px, int py) const {
    return px >= x && px <= last_x() && py >= y && py <= last_y();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The part of `a` that lies in `b`; empty when they do not meet.
constexpr Rect intersect(const Rect& a, const Rect& b) {
  const int x0 = a.x > b.x ? a.x : b.x;
  const int y0 = a.y > b.y ? a.y : b.y;
  const int x1 = a.last_x() < b.last_x() ? a.last_x() : b.last_x();
  const int y1 = a.last_y() < b.last_y() ? a.last_y() : b.last_y();
  return Rect::from_corners(x0, y0, x1, y1);
}

constexpr bool overlap(const Rect& a, const Rect& b) {
  return !a.empty() && !b.empty() && !intersect(a, b).empty();
}

}  // namespace vorline::kit
