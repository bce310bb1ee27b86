#include "terminal/colour/srgb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "terminal/colour/linear_light.h"

namespace vorline::terminal {
namespace {

// The curve and its tables are worked out with series of our own; the maths library's pow
// and lround must give every value the same.
TEST(SrgbTables, EveryEntryAsTheMathsLibraryGivesIt) {
  for (std::size_t v = 0; v < kLinearOf6Bit.size(); ++v) {
    const double code = kit::widen6(static_cast<std::uint8_t>(v)) / 255.0;
    const double light = code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
    EXPECT_EQ(kLinearOf6Bit[v], static_cast<float>(light)) << "register value " << v;
  }
  for (int v = 0; v < 256; ++v) {
    const double code = v / 255.0;
    const double light = code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
    EXPECT_EQ(srgb_to_linear(code), static_cast<float>(light)) << "code " << v;
  }
  int differing = 0;
  for (int i = 0; i <= kLinearSteps; ++i) {
    const double l = static_cast<double>(i) / kLinearSteps;
    const double s = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    const auto want = static_cast<std::uint8_t>(std::clamp(std::lround(s * 255.0), 0L, 255L));
    if (kSrgbCodeOfLinear[static_cast<std::size_t>(i)] != want) {
      ++differing;
      ADD_FAILURE() << "step " << i << ": " << int{kSrgbCodeOfLinear[static_cast<std::size_t>(i)]}
                    << " against " << int{want};
    }
    if (differing > 5) break;
  }
}

}  // namespace
}  // namespace vorline::terminal
