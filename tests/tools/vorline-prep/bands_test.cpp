// vorline-prep: the four tones in the bands of the character ramp, and the palette.
// Built only where vorline-prep is.

#ifdef VORLINE_PREP_BINARY

#include "bands.h"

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
#include "tone.h"
#include "tone_placement.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;
using namespace harness;  // NOLINT(google-build-using-namespace)

// ---------------------------------------------------------------------------------------
// The four tones: which band shows each, where they are cut, dithering.

TEST(PrepBands, InkOrderPutsTheBrightestToneInTheBandOfTheInkiestCharacter) {
  // At the top detail vorline prints the bands as ' ', 'i', 'g', '$'; '$' inks less than
  // 'g', so in ink order the two brightest tones trade bands.
  const std::array<double, 4> ink = band_ink();
  EXPECT_EQ(ink[0], 0.0);
  EXPECT_LT(ink[1], ink[3]);
  EXPECT_LT(ink[3], ink[2]);
  EXPECT_EQ(bands_by_tone(BandOrder::kInk), (std::array<int, 4>{0, 1, 3, 2}));
  EXPECT_EQ(bands_by_tone(BandOrder::kIndex), (std::array<int, 4>{0, 1, 2, 3}));
  const std::array<double, 4> rising = tone_ink(BandOrder::kInk);
  EXPECT_TRUE(std::is_sorted(rising.begin(), rising.end()));
}

TEST(PrepBands, InkOrderRisesAtAsManyDetailsAsAnyOrder) {
  // Details 4, 6, 7 and 8 print bands 0, 1, 3, 2 in rising ink; no other order with the
  // space first does so at more.
  const std::array<int, 4> chosen = bands_by_tone(BandOrder::kInk);
  EXPECT_EQ(details_in_ink_order(chosen), 4);
  EXPECT_EQ(details_in_ink_order({0, 1, 2, 3}), 1);  // detail 1 only
  std::array<int, 4> order = {0, 1, 2, 3};
  do {
    EXPECT_LE(details_in_ink_order(order), details_in_ink_order(chosen));
  } while (std::next_permutation(order.begin() + 1, order.end()));
  for (const int detail : {4, 6, 7, 8}) {
    const std::array<double, 4> ink = band_ink(detail);
    for (std::size_t t = 1; t < 4; ++t) {
      EXPECT_GT(ink[static_cast<std::size_t>(chosen[t])],
                ink[static_cast<std::size_t>(chosen[t - 1])])
          << detail;
    }
  }
}

TEST(PrepBands, PaletteShowsEveryIndexAsTheGreyOfItsTone) {
  for (const BandOrder order : {BandOrder::kInk, BandOrder::kIndex}) {
    const std::array<kit::Rgb8, 256> palette = band_palette(order);
    std::vector<bool> seen(256, false);
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t index = band_index(static_cast<std::uint8_t>(i), order);
      ASSERT_FALSE(seen[index]) << "two tone levels in one index: " << i;
      seen[index] = true;
      ASSERT_EQ(palette[index],
                (kit::Rgb8{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                           static_cast<std::uint8_t>(i)}))
          << i;
    }
  }
  EXPECT_EQ(band_palette(BandOrder::kIndex), kit::grey_palette());
  // Black stays index 0, the border's colour, in either order.
  EXPECT_EQ(band_index(0, BandOrder::kInk), 0);
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
