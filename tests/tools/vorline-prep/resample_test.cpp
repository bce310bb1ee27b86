// vorline-prep: shrinking by area, in linear light.
// Built only where vorline-prep is.

#ifdef VORLINE_PREP_BINARY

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
#include "tone.h"
#include "tone_placement.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;
using namespace harness;  // NOLINT(google-build-using-namespace)

// ---------------------------------------------------------------------------------------
// Area averaging.

struct ResampleCase {
  const char* name;
  // Row by row, from.width * from.height values. In the first case, 4 x 2, the rows are 0 1 2 3
  // and 4 5 6 7, so the left target pixel averages 0, 1, 4 and 5 to 2.5.
  std::vector<float> source;
  Size from, to;
  // Also row by row, to.width * to.height values.
  std::vector<float> expected;
};

// Each expected value is a mean weighted by covered area. In three into two a target pixel spans
// 1.5 source pixels: (0 + 0.5 * 3) / 1.5 = 1 and (0.5 * 3 + 6) / 1.5 = 5.
TEST(PrepResample, AveragesTheCoveredArea) {
  const ResampleCase cases[] = {
      {"halving both ways", {0, 1, 2, 3, 4, 5, 6, 7}, {4, 2}, {2, 1}, {2.5f, 4.5f}},
      // Three into two: the middle pixel is shared half and half.
      {"three into two", {0, 3, 6}, {3, 1}, {2, 1}, {1.0f, 5.0f}},
      {"to one pixel", {1, 2, 3, 4, 5, 6}, {3, 2}, {1, 1}, {3.5f}},
      {"same size", {1, 2, 3, 4}, {2, 2}, {2, 2}, {1, 2, 3, 4}},
      {"enlarging repeats", {1, 5}, {2, 1}, {4, 2}, {1, 1, 5, 5, 1, 1, 5, 5}},
      // Enlarging by 1.5: the middle target pixel straddles both source pixels.
      {"enlarging by one and a half", {0, 3}, {2, 1}, {3, 1}, {0.0f, 1.5f, 3.0f}},
  };
  for (const ResampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> result = resample_area(c.source, c.from, c.to);
    // Fatal, because the loop below indexes expected by the size of the result.
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
      // Weights such as 1 / 1.5 have no exact float, hence a tolerance.
      EXPECT_NEAR(result[i], c.expected[i], 1e-5f);
    }
  }
}

// 97 / 13 and 61 / 7 are not whole, so target edges cut through source pixels in both directions.
TEST(PrepResample, KeepsTheMeanAtAwkwardRatios) {
  std::vector<float> source(std::size_t{97} * 61);
  for (std::size_t i = 0; i < source.size(); ++i) {
    // Repeatable values 0 ... 100 that jump between neighbours: 0, 37, 74, 10.
    source[i] = static_cast<float>((i * 37) % 101);
  }
  const double mean =
      std::accumulate(source.begin(), source.end(), 0.0) / static_cast<double>(source.size());
  const std::vector<float> result = resample_area(source, {97, 61}, {13, 7});
  const double result_mean =
      std::accumulate(result.begin(), result.end(), 0.0) / static_cast<double>(result.size());
  // Each target pixel covers the same area, about 65 source pixels, so the plain means must agree;
  // a shared pixel whose parts did not add up to one would shift the result.
  EXPECT_NEAR(result_mean, mean, 1e-3);
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
