// vorline-prep: the picture's size on the 4:3 screen.
// Built only where vorline-prep is.

#ifdef VORLINE_PREP_BINARY

#include "fit.h"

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
// Size on the screen.

struct FitCase {
  int width, height;
  bool enlarge;
  Size expected;
};

TEST(PrepFit, KeepsTheShapeOnTheFourByThreeScreen) {
  const FitCase cases[] = {
      {1000, 1000, false, {240, 200}},  // square: 240 wide shows as square on 200 taller rows
      {640, 480, false, {320, 200}},    // 4:3 fills the screen
      {4000, 3000, false, {320, 200}},
      {1600, 400, false, {320, 67}},  // wide: width is the limit
      {400, 1600, false, {60, 200}},  // tall: height is the limit
      {100, 100, false, {100, 83}},   // small: not enlarged, only rows merged for the aspect
      {100, 100, true, {240, 200}},
      {320, 200, false, {320, 167}},  // a square-pixel 320 x 200 is flatter on this screen
      {4, 4, true, {240, 200}},
      {1, 1, false, {1, 1}},  // never less than one pixel
      {5000, 1, false, {320, 1}},
      {1, 5000, false, {1, 200}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.enlarge ? " enlarged" : ""));
    const Size size = fit_to_screen(c.width, c.height, c.enlarge);
    EXPECT_EQ(size, c.expected);
    EXPECT_LE(size.width, kit::kScreenWidth);
    EXPECT_LE(size.height, kit::kScreenHeight);
  }
}

TEST(PrepFit, ShownAspectMatchesTheSource) {
  for (const Size source : {Size{1920, 1080}, Size{1080, 1920}, Size{3000, 2000}, Size{777, 555}}) {
    for (const bool enlarge : {false, true}) {
      const Size size = fit_to_screen(source.width, source.height, enlarge);
      const double shown = size.width / (size.height * kPixelAspect);
      const double wanted = static_cast<double>(source.width) / source.height;
      // Rounding to whole pixels: within one pixel on the shorter side.
      EXPECT_NEAR(shown / wanted, 1.0, 1.0 / std::min(size.width, size.height))
          << source.width << "x" << source.height;
    }
  }
}

TEST(PrepFit, CentresOnTheScreen) {
  EXPECT_EQ(centred_origin({240, 200}), (Point{40, 0}));
  EXPECT_EQ(centred_origin({64, 53}), (Point{128, 73}));
  EXPECT_EQ(centred_origin({320, 200}), (Point{0, 0}));
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
