// vorline-prep: luminance, the grey index of each level, the stretch, gamma and inversion.
// Built only where vorline-prep is.

#ifdef VORLINE_PREP_BINARY

#include "tone.h"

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
#include "dither.h"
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
#include "tone_placement.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;
using namespace harness;  // NOLINT(google-build-using-namespace)

// ---------------------------------------------------------------------------------------
// Brightness.

struct LuminanceCase {
  const char* name;
  RgbaImage image;
  int expected_index;  // after prep without stretch
};

TEST(PrepTone, LuminanceIsRec709InLinearLight) {
  // Linear luminance 0.2126, 0.7152, 0.0722 encoded back to sRGB; weighing the encoded
  // values instead would give 54, 182 and 18.
  const LuminanceCase cases[] = {
      {"red", solid(8, 8, 255, 0, 0), 127},
      {"green", solid(8, 8, 0, 255, 0), 220},
      {"blue", solid(8, 8, 0, 0, 255), 76},
      {"white", solid(8, 8, 255, 255, 255), 255},
      {"black", solid(8, 8, 0, 0, 0), 0},
      {"grey 77 stays 77", solid(8, 8, 77, 77, 77), 77},
      // Alpha is coverage over black: half of white's light, encoded.
      {"white at alpha 127", solid(8, 8, 255, 255, 255, 127), 187},
      {"white at alpha 0", solid(8, 8, 255, 255, 255, 0), 0},
  };
  for (const LuminanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const kit::PcxPicture picture =
        prepare_picture(c.image, {.tone = ToneMethod::kNone, .bands = BandOrder::kIndex});
    // 8 x 8 shows as 8 x 7, centred.
    EXPECT_NEAR(picture.indices[100 * 320 + 160], c.expected_index, 1);
  }
}

TEST(PrepTone, EveryGreyMapsToItsOwnIndex) {
  for (int v = 0; v < 256; ++v) {
    const float level = linear_to_srgb(srgb_to_linear(static_cast<float>(v) / 255.0f));
    ASSERT_EQ(to_index(level), v);
  }
}

TEST(PrepTone, ShrinkingAveragesLightNotCodes) {
  // A one-pixel black and white checkerboard, halved: half the light, which is sRGB 188.
  // Averaging the sRGB codes would give 128.
  RgbaImage checker{640, 480, {}};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      checker.rgba.insert(checker.rgba.end(), {v, v, v, 255});
    }
  }
  const kit::PcxPicture picture =
      prepare_picture(checker, {.tone = ToneMethod::kNone, .bands = BandOrder::kIndex});
  for (const std::size_t at : {0u, 100u * 320u + 160u, 199u * 320u + 319u}) {
    EXPECT_NEAR(picture.indices[at], 188, 1);
  }
}

TEST(PrepTone, StretchIgnoresTheExtremePercent) {
  // 990 levels spread over 0.4 ... 0.6 and five stray ones at each end.
  std::vector<float> levels;
  levels.reserve(1000);
  for (int i = 0; i < 990; ++i) {
    levels.push_back(0.4f + 0.2f * static_cast<float>(i) / 989.0f);
  }
  for (int i = 0; i < 5; ++i) {
    levels.push_back(0.0f);
    levels.push_back(1.0f);
  }
  const LevelRange range = percentile_range(levels);
  EXPECT_NEAR(range.low, 0.4f, 0.01f);
  EXPECT_NEAR(range.high, 0.6f, 0.01f);
  stretch_levels(levels, range);
  EXPECT_NEAR(levels[0], 0.0f, 0.05f);
  EXPECT_NEAR(levels[989], 1.0f, 0.05f);
  EXPECT_NEAR(levels[495], 0.5f, 0.02f);
  EXPECT_EQ(levels[990], 0.0f);  // the strays are clamped, not stretched past the ends
  EXPECT_EQ(levels[991], 1.0f);
}

TEST(PrepTone, FlatPictureIsNotStretched) {
  std::vector<float> levels(100, 0.3f);
  stretch_levels(levels, percentile_range(levels));
  for (const float v : levels) {
    EXPECT_EQ(v, 0.3f);
  }
  const kit::PcxPicture picture = prepare_picture(solid(8, 8, 77, 77, 77), {});
  EXPECT_EQ(picture.indices[100 * 320 + 160], 77);
}

TEST(PrepTone, GammaAndInversion) {
  std::vector<float> levels = {0.0f, 0.25f, 1.0f};
  apply_gamma(levels, 2.0);
  EXPECT_NEAR(levels[1], 0.5f, 1e-6f);
  EXPECT_EQ(levels[0], 0.0f);
  EXPECT_EQ(levels[2], 1.0f);
  invert_levels(levels);
  EXPECT_NEAR(levels[1], 0.5f, 1e-6f);
  EXPECT_EQ(levels[0], 1.0f);
  EXPECT_EQ(levels[2], 0.0f);
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
