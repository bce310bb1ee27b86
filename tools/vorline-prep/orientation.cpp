#include "orientation.h"

#include <cstddef>

namespace vorline::prep {

bool orientation_swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

GreyPicture shown_upright(const GreyPicture& stored, int orientation) {
  if (orientation < 2 || orientation > 8) {
    return stored;
  }
  const int w = stored.size.width;
  const int h = stored.size.height;
  GreyPicture shown;
  shown.size = orientation_swaps_sides(orientation) ? Size{h, w} : Size{w, h};
  shown.linear.resize(stored.linear.size());
  // For every shown pixel (x, y), the stored pixel it comes from: the tag says how the stored
  // picture is to be turned, 6 a quarter turn clockwise, 8 anticlockwise, 5 and 7 the
  // quarter turns with a mirror.
  for (int y = 0; y < shown.size.height; ++y) {
    for (int x = 0; x < shown.size.width; ++x) {
      int sx = x;
      int sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      shown.linear[static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.size.width) +
                   static_cast<std::size_t>(x)] =
          stored.linear[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                        static_cast<std::size_t>(sx)];
    }
  }
  return shown;
}

}  // namespace vorline::prep
