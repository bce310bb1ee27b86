#pragma once
// How much of its cell each printable ASCII character inks, as a monospace font draws it:
// how bright the character looks, light on a dark terminal.

#include <array>
#include <cstddef>
#include <optional>

namespace vorline::converter {

inline constexpr char kFirstPrintable = ' ';
inline constexpr char kLastPrintable = '~';
inline constexpr std::size_t kPrintableCount = kLastPrintable - kFirstPrintable + 1;

// From ' ' to '~': the inked share of the cell, 0 for the space. Measured once from a font
// by tools/measure_ink; ink_coverage.cpp says which font and how.
// ink_lookup.cpp holds ink_of.
extern const std::array<double, kPrintableCount> kInkCoverage;

// The coverage of c, or nothing for a character outside ' ' ... '~'.
std::optional<double> ink_of(char c);

}  // namespace vorline::converter
