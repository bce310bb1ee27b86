/*
 * Narrows the sRGB curve to float and tabulates it by 8-bit code on first use.
 */
#include "terminal/colour/linear_light.h"

#include "terminal/colour/srgb.h"

namespace vorline::terminal {

float srgb_to_linear(double v) { return static_cast<float>(srgb_code_to_linear(v)); }

const std::array<float, 256>& linear_of_8bit() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (std::size_t v = 0; v < 256; ++v) {
      // Dividing by 255, not 256, puts code 255 at 1.0, full light.
      t[v] = srgb_to_linear(static_cast<double>(v) / 255.0);
    }
    return t;
  }();
  return table;
}

}  // namespace vorline::terminal
