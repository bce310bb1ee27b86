/*
 * Looks up a character's ink share by its offset from the space: '!' is entry 1.
 */
#include "converter/ink_coverage.h"

namespace vorline::converter {

std::optional<double> ink_of(char c) {
  if (c < kFirstPrintable || c > kLastPrintable) {
    return std::nullopt;
  }
  return kInkCoverage[static_cast<std::size_t>(c - kFirstPrintable)];
}

}  // namespace vorline::converter
