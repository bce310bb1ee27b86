#pragma once
// Every printable ASCII character drawn in its cell by a monospace font, for rendering text
// pictures as a terminal shows them. Made once by tools/measure_ink --glyphs; the .cpp says
// which font and at what size.

namespace vorline::textart {

extern const int kGlyphWidth;   // pixels of a cell, across
extern const int kGlyphHeight;  // and down

// Row y (0 ... kGlyphHeight - 1) of character c (from the space on) is
// kGlyphRows[(c - 32) * kGlyphHeight + y]: kGlyphWidth coverages of two hex digits each.
extern const char* const kGlyphRows[];

// The coverage 0 ... 1 of pixel (x, y) of the cell of c; 0 outside it or for a character
// that is not printable ASCII.
double glyph_coverage(char c, int x, int y);

}  // namespace vorline::textart
