/*
 * Looks up a pixel's coverage in the glyph table by decoding its two hex digits.
 */
#include <cstddef>

#include "glyph_masks.h"

namespace vorline::textart {
namespace {

// Letters must be lower case: 'a' gives 10.
int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

}  // namespace

double glyph_coverage(char c, int x, int y) {
  if (c < ' ' || c > '~' || x < 0 || y < 0 || x >= kGlyphWidth || y >= kGlyphHeight) {
    return 0.0;
  }
  const char* row = kGlyphRows[static_cast<std::size_t>((c - ' ') * kGlyphHeight + y)];
  const auto at = static_cast<std::size_t>(2 * x);
  // "80" gives 128 / 255, about 0.502.
  return (hex_digit(row[at]) * 16 + hex_digit(row[at + 1])) / 255.0;
}

}  // namespace vorline::textart
