// vorline-prep: dithering between the two nearest tones.
// Built only where vorline-prep is.

#ifdef VORLINE_PREP_BINARY

#include "dither.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "bands.h"
#include "equalise.h"
#include "fit.h"
#include "image.h"
#include "kit/pcx.h"
#include "kit/pcx_writer.h"
#include "kit/pending_temporary.h"
#include "kit/screen.h"
#include "options.h"
#include "output_file.h"
#include "prepare.h"
#include "support/prep_harness.h"
#include "tone.h"
#include "tone_placement.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;
using namespace harness;  // NOLINT(google-build-using-namespace)

struct DitherCase {
  Dither dither;
  float level;
  std::array<int, 2> tones;  // the only tones expected
};

TEST(PrepDither, MixesTheTwoNearestTonesOnEveryOtherRowAlike) {
  // Between the middles of tones 1 (index 96) and 2 (index 160): 40 % of the way.
  const float between = (96.0f + 0.4f * 64.0f) / 255.0f;
  const DitherCase cases[] = {
      {Dither::kDiffuse, between, {1, 2}},
      {Dither::kOrdered, between, {1, 2}},
      {Dither::kSmooth, between, {1, 2}},
      {Dither::kNone, between, {1, 1}},
  };
  const Size size{64, 64};
  for (const DitherCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dither));
    const std::vector<float> levels(64 * 64, c.level);
    const std::vector<std::uint8_t> tones = dither_to_tones(levels, size, c.dither);
    // The rows vorline reads from a box on an even row, and from one on an odd row: each set
    // averages to the level on its own.
    for (int parity = 0; parity < 2; ++parity) {
      double sum = 0.0;
      int count = 0;
      for (int y = parity; y < 64; y += 2) {
        for (int x = 0; x < 64; ++x) {
          const int index = tones[static_cast<std::size_t>(y * 64 + x)];
          EXPECT_EQ(index % 64, 32);
          const int t = index / 64;
          ASSERT_TRUE(t == c.tones[0] || t == c.tones[1]) << t;
          sum += index;
          ++count;
        }
      }
      if (c.dither != Dither::kNone) {
        // Within a sixteenth of a tone: the steps of Bayer's pattern.
        EXPECT_NEAR(sum / count, c.level * 255.0f, 4.0) << "rows of parity " << parity;
      }
    }
  }
}

TEST(PrepDither, SmoothDitherLeavesEdgesSharp) {
  // A step from the middle of tone 0 to 40 % of the way from tone 1 to tone 2: the flat
  // part beside the step mixes tones 1 and 2, but the columns at the step itself do not.
  const Size size{64, 64};
  std::vector<float> levels(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      levels[static_cast<std::size_t>(y * 64 + x)] =
          x < 32 ? 32.0f / 255.0f : (96.0f + 0.4f * 64.0f) / 255.0f;
    }
  }
  const std::vector<std::uint8_t> tones = dither_to_tones(levels, size, Dither::kSmooth);
  const auto tone = [&tones](int x, int y) {
    return tones[static_cast<std::size_t>(y * 64 + x)] / 64;
  };
  std::array<int, 4> far_side{};
  for (int y = 0; y < 64; ++y) {
    EXPECT_EQ(tone(31, y), 0) << y;
    EXPECT_EQ(tone(32, y), 1) << y;
    ++far_side[static_cast<std::size_t>(tone(48, y))];
    ++far_side[static_cast<std::size_t>(tone(49, y))];
  }
  EXPECT_GT(far_side[1], 0);
  EXPECT_GT(far_side[2], 0);
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
