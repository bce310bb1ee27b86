/*
 * Turns a stored picture upright by walking the shown picture row by row and fetching each pixel
 * from the place stored_index gives. Going from shown to stored fills the result in order and
 * without gaps. Both overloads share the orientation rules and differ in the pixel they move: one
 * float, or four bytes.
 */
#include "orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorline::prep {

bool orientation_swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

namespace {

// For the shown pixel (x, y), the stored pixel it comes from: the tag says how the stored
// w x h picture is to be turned, 6 a quarter turn clockwise, 8 anticlockwise, 5 and 7 the
// quarter turns with a mirror.
std::size_t stored_index(int orientation, int w, int h, int x, int y) {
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
    // With a stored picture of 3 x 2, shown as 2 x 3, the shown (0, 0) gives sx = 0, sy = 1 and
    // index 3: the bottom-left corner moves to the top left.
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
  // w is the stored width even when the sides swap, and both factors are widened before the
  // product so that a large picture does not overflow int.
  return static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx);
}

Size shown_size(Size stored, int orientation) {
  return orientation_swaps_sides(orientation) ? Size{stored.height, stored.width} : stored;
}

}  // namespace

GreyPicture shown_upright(GreyPicture stored, int orientation) {
  if (orientation < 2 || orientation > 8) {
    return stored;  // moved, not copied
  }
  GreyPicture shown;
  shown.size = shown_size(stored.size, orientation);
  // A turn only reorders pixels, so their number stays the same; a second buffer is needed because
  // writing in place would overwrite pixels still to be read.
  shown.linear.resize(stored.linear.size());
  std::size_t at = 0;
  for (int y = 0; y < shown.size.height; ++y) {
    for (int x = 0; x < shown.size.width; ++x) {
      shown.linear[at++] =
          stored.linear[stored_index(orientation, stored.size.width, stored.size.height, x, y)];
    }
  }
  return shown;
}

RgbaImage shown_upright(RgbaImage stored, int orientation) {
  if (orientation < 2 || orientation > 8) {
    return stored;
  }
  const Size size = shown_size({stored.width, stored.height}, orientation);
  RgbaImage shown{size.width, size.height, std::vector<std::uint8_t>(stored.rgba.size())};
  std::size_t at = 0;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // Turns the pixel index into a byte offset: stored pixel 3 starts at byte 12.
      const std::size_t from = 4 * stored_index(orientation, stored.width, stored.height, x, y);
      std::copy_n(stored.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  shown.rgba.begin() + static_cast<std::ptrdiff_t>(at));
      at += 4;
    }
  }
  return shown;
}

}  // namespace vorline::prep
