// The recipe of docs/vorline-prep.md for making a picture with ImageMagick or netpbm, run for
// real where the tool is installed: the picture must come out grey with colour index i = grey
// level i, so that vorline's levels follow brightness.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/pcx.h"
#include "kit/screen.h"

namespace vorline {
namespace {

namespace fs = std::filesystem;

int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_imagemagick() {
  return shell(
             "for c in magick convert /usr/bin/convert; do \"$c\" -version 2>/dev/null | "
             "grep -q ImageMagick && exit 0; done; exit 1") == 0;
}
bool have_netpbm() {
  return shell("command -v ppmtopcx >/dev/null && command -v pgmramp >/dev/null") == 0;
}

std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Recipe : public ::testing::TestWithParam<const char*> {};

TEST_P(Recipe, MakesAGreyPictureWhoseIndexRisesWithBrightness) {
  const std::string tool = GetParam();
  if (tool == "imagemagick" && !have_imagemagick()) GTEST_SKIP() << "ImageMagick not installed";
  if (tool == "netpbm" && !have_netpbm()) GTEST_SKIP() << "netpbm not installed";

  const fs::path dir = fs::temp_directory_path() / ("vorline-recipe-" + tool);
  fs::create_directories(dir);
  // Input: a PGM the test writes itself, dark at the top and bright at the bottom, 4:3.
  const fs::path in = dir / "in.pgm";
  {
    std::ofstream pgm(in, std::ios::binary);
    pgm << "P5\n160 120\n255\n";
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) pgm.put(static_cast<char>(y * 255 / 119));
    }
  }
  const fs::path out = dir / "out.pcx";
  fs::remove(out);
  const std::string script = std::string(VORLINE_SOURCE_DIR) + "/scripts/pcx-from-image.sh";
  ASSERT_EQ(shell(script + " --" + tool + " " + in.string() + " " + out.string()), 0);

  const auto bytes = read_all(out);
  kit::Screen screen;
  screen.set_mode(kit::kGraphicsMode);
  ASSERT_EQ(kit::draw_pcx(bytes, screen), kit::PcxDraw::kDrawn);
  for (std::size_t i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i / 4);
    ASSERT_EQ(screen.palette()[i], (kit::Rgb6{v, v, v})) << "palette entry " << i;
  }
  // A 4:3 picture fills the 320 x 200 screen; brightness rises from top to bottom, through
  // all four bands that vorline tells apart.
  int previous = -1;
  for (int y = 0; y < 200; y += 8) {
    const int p = screen.get_pixel(160, y);
    EXPECT_GE(p, previous) << "row " << y;
    previous = p;
  }
  EXPECT_LT(screen.get_pixel(160, 0), 64);
  EXPECT_GE(screen.get_pixel(160, 199), 192);
  EXPECT_GE(screen.get_pixel(319, 199), 192) << "the picture spans the whole width";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Tools, Recipe, ::testing::Values("imagemagick", "netpbm"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

}  // namespace
}  // namespace vorline
