// vorline-prep: the picture logic through its library, and the real program on real files,
// read back with the kit's own PCX decoder and, where installed, with ImageMagick and netpbm.
// Built only where vorline-prep is (it needs stb_image).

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
#include "tone.h"
#include "tone_placement.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(VORLINE_FIXTURES) / "prep";

// ---------------------------------------------------------------------------------------
// Helpers: files, processes, reading a result back.

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorline-prep-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(path_)) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

 private:
  fs::path path_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program (found on PATH unless the name has a slash) with no standard input,
// collecting its output in files beside the test's other files.
RunResult run(const std::vector<std::string>& args, const TempDir& dir) {
  const fs::path out_path = dir / ".stdout";
  const fs::path err_path = dir / ".stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) {
      ::_exit(126);
    }
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  RunResult result;
  int wait_status = 0;
  if (pid < 0 || ::waitpid(pid, &wait_status, 0) != pid) {
    return result;
  }
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = read_text(out_path);
  result.err = read_text(err_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

RunResult run_prep(std::vector<std::string> args, const TempDir& dir) {
  args.insert(args.begin(), VORLINE_PREP_BINARY);
  return run(args, dir);
}

// The file as vorline sees it: drawn onto a fresh graphics screen.
kit::Screen draw(const std::vector<std::uint8_t>& file) {
  kit::Screen screen;
  screen.set_mode(kit::kGraphicsMode);
  EXPECT_EQ(kit::draw_pcx(file, screen), kit::PcxDraw::kDrawn);
  return screen;
}

// The grey the palette shows at a pixel, 0 ... 255 (from its 6 bits), and the tone (0 the
// darkest of four) that grey stands for.
int shown_grey(const kit::Screen& screen, int x, int y) {
  return screen.palette()[static_cast<std::size_t>(screen.get_pixel(x, y))].r * 4;
}
int tone(const kit::Screen& screen, int x, int y) { return shown_grey(screen, x, y) / 64; }

// Runs vorline-prep on a fixture and draws the result; fails the test if the run fails.
kit::Screen prep_fixture(const std::string& fixture, const std::vector<std::string>& options,
                         const TempDir& dir) {
  std::vector<std::string> args = options;
  args.push_back((kFixtures / fixture).string());
  args.push_back((dir / "out.pcx").string());
  const RunResult result = run_prep(args, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return draw(read_bytes(dir / "out.pcx"));
}

// Every pixel outside [x0, x1) x [y0, y1) is black.
bool black_outside(const kit::Screen& screen, int x0, int y0, int x1, int y1) {
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (!inside && screen.get_pixel(x, y) != 0) {
        return false;
      }
    }
  }
  return true;
}

std::optional<std::string> find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) {
    return std::nullopt;
  }
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
    start = end + 1;
  }
  return std::nullopt;
}

RgbaImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                std::uint8_t a = 255) {
  RgbaImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    image.rgba.insert(image.rgba.end(), {r, g, b, a});
  }
  return image;
}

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

// ---------------------------------------------------------------------------------------
// Area averaging.

struct ResampleCase {
  const char* name;
  std::vector<float> source;
  Size from, to;
  std::vector<float> expected;
};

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
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
      EXPECT_NEAR(result[i], c.expected[i], 1e-5f);
    }
  }
}

TEST(PrepResample, KeepsTheMeanAtAwkwardRatios) {
  std::vector<float> source(std::size_t{97} * 61);
  for (std::size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<float>((i * 37) % 101);
  }
  const double mean =
      std::accumulate(source.begin(), source.end(), 0.0) / static_cast<double>(source.size());
  const std::vector<float> result = resample_area(source, {97, 61}, {13, 7});
  const double result_mean =
      std::accumulate(result.begin(), result.end(), 0.0) / static_cast<double>(result.size());
  EXPECT_NEAR(result_mean, mean, 1e-3);
}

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

Histogram histogram_of(const std::vector<float>& levels) {
  Histogram h{};
  for (const float v : levels) {
    h[static_cast<std::size_t>(histogram_bin(v))] += 1.0;
  }
  return h;
}

int tone_after(float level, const ToneCuts& cuts) {
  return to_index(level_in_tones(level, cuts)) / kIndicesPerTone;
}

TEST(PrepPlacement, CutsFollowTheLevelsThatAreThere) {
  constexpr std::array<double, 4> kEven = {0.0, 1.0, 2.0, 3.0};
  // Even levels over 0 ... 1 and evenly spaced tones: the quarters.
  std::vector<float> spread;
  for (int i = 0; i < 6400; ++i) {
    spread.push_back(static_cast<float>(i) / 6399.0f);
  }
  const ToneCuts even = fit_cuts(histogram_of(spread), kEven);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(even.cut[k], 0.25 * static_cast<double>(k + 1), 1.0 / 64) << k;
  }
  // With the ink of the characters the brightest two tones look alike: the third tone is
  // given a narrower span than the second.
  const ToneCuts inked = fit_cuts(histogram_of(spread), tone_ink(BandOrder::kInk));
  EXPECT_LT(inked.cut[2] - inked.cut[1], inked.cut[1] - inked.cut[0]);

  // Two clusters, dark and light, land in the darkest and the brightest tone.
  std::vector<float> two(500, 0.20f);
  two.insert(two.end(), 500, 0.80f);
  const ToneCuts split = fit_cuts(histogram_of(two), tone_ink(BandOrder::kInk));
  EXPECT_EQ(tone_after(0.20f, split), 0);
  EXPECT_EQ(tone_after(0.80f, split), 3);

  // A faint stretch of levels, 0.70 ... 0.74, is spread over the tones.
  std::vector<float> faint;
  for (int i = 0; i < 1000; ++i) {
    faint.push_back(0.70f + 0.04f * static_cast<float>(i) / 999.0f);
  }
  const ToneCuts faint_cuts = fit_cuts(histogram_of(faint), tone_ink(BandOrder::kInk));
  EXPECT_EQ(tone_after(0.70f, faint_cuts), 0);
  EXPECT_EQ(tone_after(0.74f, faint_cuts), 3);
}

TEST(PrepPlacement, OneLevelKeepsItsOwnTone) {
  // A flat picture, or a histogram with nothing in it, gets the quarters, which leave every
  // level where it was.
  const ToneCuts flat =
      fit_cuts(histogram_of(std::vector<float>(100, 0.3f)), tone_ink(BandOrder::kInk));
  const ToneCuts empty = fit_cuts(Histogram{}, tone_ink(BandOrder::kInk));
  for (const ToneCuts& cuts : {flat, empty}) {
    for (int v = 0; v < 256; ++v) {
      const float level = static_cast<float>(v) / 255.0f;
      ASSERT_NEAR(to_index(level_in_tones(level, cuts)), v, 1) << v;
    }
  }
  const kit::PcxPicture picture = prepare_picture(solid(8, 8, 77, 77, 77), {});
  EXPECT_EQ(picture.indices[100 * 320 + 160], 77);
}

// 320 x 200: at the left a faint, cloudy sky, levels 0.66 ... 0.74; at the right
// black and white stripes. Returns the number of tones used in a box-sized area in the
// middle of the sky, farther from the stripes than its neighbourhood reaches, after the
// placement.
int tones_in_the_sky(ToneMethod method) {
  const Size size{320, 200};
  std::vector<float> levels;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const bool sky = x < 200;
      const float cloud =
          std::sin(static_cast<float>(x) / 5.0f) * std::sin(static_cast<float>(y) / 5.0f);
      levels.push_back(sky ? 0.70f + 0.04f * cloud : static_cast<float>((x / 4) % 2));
    }
  }
  place_tones(levels, size, method, tone_ink(BandOrder::kInk));
  std::array<bool, 4> used{};
  for (int y = 76; y < 124; ++y) {
    for (int x = 20; x < 99; ++x) {
      used[static_cast<std::size_t>(to_index(levels[static_cast<std::size_t>(y * 320 + x)]) / 64)] =
          true;
    }
  }
  return static_cast<int>(std::count(used.begin(), used.end(), true));
}

TEST(PrepPlacement, AQuietAreaBesideABusyOneStillShowsItsShading) {
  // Cut for the whole picture, the sky is one tone; cut for each neighbourhood, it has three
  // or four.
  EXPECT_EQ(tones_in_the_sky(ToneMethod::kGlobal), 1);
  EXPECT_GE(tones_in_the_sky(ToneMethod::kLocal), 3);
}

TEST(PrepPlacement, QuartilesGiveEachToneAQuarterOfTheNeighbourhood) {
  // Levels that rise along the rows, shuffled over a 79 x 48 picture: at its middle the
  // neighbourhood is the whole picture, and its tones are its quartiles.
  const Size size{79, 48};
  std::vector<float> levels;
  for (int i = 0; i < size.width * size.height; ++i) {
    levels.push_back(static_cast<float>((i * 37) % 3792) / 3791.0f);
  }
  const std::vector<float> before = levels;
  place_tones(levels, size, ToneMethod::kQuartiles, tone_ink(BandOrder::kInk));
  const std::size_t middle = 24 * 79 + 39;
  EXPECT_EQ(to_index(levels[middle]) / 64, std::min(3, static_cast<int>(before[middle] * 4.0f)));
}

TEST(PrepPlacement, EqualisingIsClipped) {
  // A tile of two neighbouring levels, unclipped, would be spread over all four tones; the
  // clip keeps them close together.
  const Size size{79, 48};
  std::vector<float> levels;
  for (int i = 0; i < size.width * size.height; ++i) {
    levels.push_back(i % 2 == 0 ? 0.50f : 0.52f);
  }
  equalise_tiles(levels, size);
  const int low = to_index(levels[0]);
  const int high = to_index(levels[1]);
  EXPECT_LT(high - low, 64);
  EXPECT_LE(low, high);
}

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

struct PlacementRunCase {
  std::vector<std::string> options;
  bool follows_the_gradient;  // never a darker tone to the right
};

TEST(PrepRun, EveryPlacementShowsAGradientInFourTones) {
  const PlacementRunCase cases[] = {
      {{}, true},
      {{"--tone=global"}, true},
      // A neighbourhood's quartiles lie around the middle of a smooth gradient wherever it
      // is, so they make it a band of middle tones that flickers between the two.
      {{"--tone=quartiles"}, false},
      {{"--tone=equalise"}, true},
      {{"--tone=stretch"}, true},
      {{"--band-order=index"}, true},
      {{"--tone=global", "--invert", "--gamma=1.5"}, false},
      {{"--dither"}, false},
      {{"--dither=ordered", "--tone=equalise"}, false},
  };
  for (const PlacementRunCase& c : cases) {
    std::string joined;
    for (const std::string& o : c.options) {
      joined += " " + o;
    }
    SCOPED_TRACE("options:" + joined);
    TempDir dir;
    // gradient.png is 200 x 100, black to white from left to right: 200 x 83 at (60, 58).
    const kit::Screen screen = prep_fixture("gradient.png", c.options, dir);
    EXPECT_TRUE(black_outside(screen, 60, 58, 260, 141));
    std::array<bool, 4> used{};
    for (int x = 60; x < 260; ++x) {
      for (int y = 58; y < 141; ++y) {
        used[static_cast<std::size_t>(tone(screen, x, y))] = true;
      }
      if (c.follows_the_gradient && x > 60) {
        ASSERT_GE(tone(screen, x, 100), tone(screen, x - 1, 100)) << x;
      }
    }
    EXPECT_EQ(used, (std::array<bool, 4>{true, true, true, true}));
    // Black at the left, white at the right; the inverted run the other way round.
    const bool inverted = joined.find("--invert") != std::string::npos;
    EXPECT_EQ(tone(screen, 60, 100), inverted ? 3 : 0);
    EXPECT_EQ(tone(screen, 259, 100), inverted ? 0 : 3);
  }
}

// ---------------------------------------------------------------------------------------
// The command line.

struct OptionCase {
  std::vector<std::string> args;  // after the program name
  Action action;
  Options expected;        // compared when action is kRun
  const char* error_part;  // for kError: a piece of the message
};

TEST(PrepOptions, ParsesTheUsualForms) {
  const OptionCase cases[] = {
      {{"in.png", "out.pcx"}, Action::kRun, {"in.png", "out.pcx"}, ""},
      {{"--no-stretch", "--invert", "--enlarge", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png",
        .output = "out.pcx",
        .tone = ToneMethod::kNone,
        .invert = true,
        .enlarge = true},
       ""},
      {{"-ie", "-g", "2.5", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .invert = true, .enlarge = true, .gamma = 2.5},
       ""},
      {{"--gamma=0.5", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .gamma = 0.5},
       ""},
      // Options may follow the operands; "--" ends them so a name may start with a dash.
      {{"in.png", "out.pcx", "--gamma", "3"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .gamma = 3.0},
       ""},
      {{"--", "-in.png", "out.pcx"}, Action::kRun, {"-in.png", "out.pcx"}, ""},
      // How the tones are placed, which band shows which, and dithering.
      {{"--tone=global", "--band-order", "index", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png",
        .output = "out.pcx",
        .tone = ToneMethod::kGlobal,
        .bands = BandOrder::kIndex},
       ""},
      {{"--tone", "equalise", "--dither", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png",
        .output = "out.pcx",
        .tone = ToneMethod::kEqualise,
        .dither = Dither::kDiffuse},
       ""},
      {{"--dither=ordered", "--tone=stretch", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png",
        .output = "out.pcx",
        .tone = ToneMethod::kStretch,
        .dither = Dither::kOrdered},
       ""},
      {{"--tone=quartiles", "--no-stretch", "--dither=none", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .tone = ToneMethod::kNone},
       ""},
      {{"--tone=clahe", "in.png", "out.pcx"},
       Action::kError,
       {},
       "--tone wants local, global, quartiles, equalise, stretch or none, not 'clahe'"},
      {{"in.png", "out.pcx", "--band-order=ink", "--band-order=rainbow"},
       Action::kError,
       {},
       "--band-order wants ink or index, not 'rainbow'"},
      {{"--dither=", "in.png", "out.pcx"},
       Action::kError,
       {},
       "--dither wants none, diffuse, ordered or smooth, not ''"},
      {{"in.png", "out.pcx", "--tone"}, Action::kError, {}, "option '--tone' needs a value"},
      {{"--help"}, Action::kHelp, {}, ""},
      {{"in.png", "-h"}, Action::kHelp, {}, ""},
      {{"--version"}, Action::kVersion, {}, ""},
      {{"-V"}, Action::kVersion, {}, ""},
      {{"--frobnicate", "in.png", "out.pcx"}, Action::kError, {}, "unknown option '--frobnicate'"},
      {{"--invert=yes", "in.png", "out.pcx"},
       Action::kError,
       {},
       "option '--invert' takes no value"},
      {{"--gam", "2", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .gamma = 2.0},
       ""},
      {{"-ix", "in.png", "out.pcx"}, Action::kError, {}, "unknown option '-x'"},
      {{"in.png", "out.pcx", "--gamma"}, Action::kError, {}, "option '--gamma' needs a value"},
      {{"in.png", "out.pcx", "-g"}, Action::kError, {}, "option '-g' needs a value"},
      {{"--gamma=abc", "in.png", "out.pcx"}, Action::kError, {}, "--gamma wants a number"},
      {{"--gamma=0", "in.png", "out.pcx"}, Action::kError, {}, "--gamma wants a number"},
      {{"--gamma=11", "in.png", "out.pcx"}, Action::kError, {}, "--gamma wants a number"},
      {{"--gamma=nan", "in.png", "out.pcx"}, Action::kError, {}, "--gamma wants a number"},
      {{"in.png"}, Action::kError, {}, "expected an input picture and an output file"},
      {{}, Action::kError, {}, "expected an input picture and an output file"},
      {{"a", "b", "c"}, Action::kError, {}, "too many arguments"},
  };
  for (const OptionCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) {
      joined += " " + a;
    }
    SCOPED_TRACE("vorline-prep" + joined);
    std::vector<std::string> storage = c.args;
    storage.insert(storage.begin(), "vorline-prep");
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (std::string& a : storage) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const ParsedCommandLine parsed =
        parse_command_line(static_cast<int>(storage.size()), argv.data());
    ASSERT_EQ(parsed.action, c.action) << parsed.error;
    if (c.action == Action::kRun) {
      EXPECT_EQ(parsed.options.input, c.expected.input);
      EXPECT_EQ(parsed.options.output, c.expected.output);
      EXPECT_EQ(parsed.options.tone, c.expected.tone);
      EXPECT_EQ(parsed.options.bands, c.expected.bands);
      EXPECT_EQ(parsed.options.dither, c.expected.dither);
      EXPECT_EQ(parsed.options.invert, c.expected.invert);
      EXPECT_EQ(parsed.options.enlarge, c.expected.enlarge);
      EXPECT_EQ(parsed.options.gamma, c.expected.gamma);
    }
    if (c.action == Action::kError) {
      EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << parsed.error;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The program on real files.

TEST(PrepRun, RoundTripOfAGradient) {
  TempDir dir;
  const RunResult result =
      run_prep({"--tone=stretch", "--band-order=index", (kFixtures / "gradient.png").string(),
                (dir / "out.pcx").string()},
               dir);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.pcx"}));  // no temporary left over

  const std::vector<std::uint8_t> file = read_bytes(dir / "out.pcx");
  ASSERT_GT(file.size(), 128u + 769u);
  // The header: ZSoft, version 5, run-length coded, 8 bits, one plane, the whole screen.
  EXPECT_EQ(file[0], 10);
  EXPECT_EQ(file[1], 5);
  EXPECT_EQ(file[2], 1);
  EXPECT_EQ(file[3], 8);
  EXPECT_EQ(file[65], 1);
  EXPECT_EQ(file[4] | file[5] << 8, 0);
  EXPECT_EQ(file[6] | file[7] << 8, 0);
  EXPECT_EQ(file[8] | file[9] << 8, 319);
  EXPECT_EQ(file[10] | file[11] << 8, 199);
  // The palette block: index i is grey i.
  const std::size_t palette_at = file.size() - 769;
  EXPECT_EQ(file[palette_at], 12);
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(file[palette_at + 1 + i * 3 + c], i) << i;
    }
  }

  const kit::Screen screen = draw(file);
  for (int i = 0; i < 256; ++i) {
    const auto six = static_cast<std::uint8_t>(i / 4);
    ASSERT_EQ(screen.palette()[static_cast<std::size_t>(i)], (kit::Rgb6{six, six, six})) << i;
  }
  // 200 x 100 shows as 200 x 83, centred at (60, 58), on black.
  EXPECT_TRUE(black_outside(screen, 60, 58, 260, 141));
  // Black at the left, white at the right, the same down every column, never darker to the
  // right.
  EXPECT_LE(screen.get_pixel(60, 100), 2);
  EXPECT_GE(screen.get_pixel(259, 100), 253);
  for (int x = 60; x < 260; ++x) {
    for (int y = 59; y < 141; ++y) {
      ASSERT_EQ(screen.get_pixel(x, y), screen.get_pixel(x, 58)) << x << "," << y;
    }
    if (x > 60) {
      ASSERT_GE(screen.get_pixel(x, 100), screen.get_pixel(x - 1, 100)) << x;
    }
  }
  for (int b = 0; b < 4; ++b) {
    const bool used = std::any_of(screen.pixels().begin(), screen.pixels().end(),
                                  [b](std::uint8_t p) { return p / 64 == b; });
    EXPECT_TRUE(used) << "band " << b;
  }
}

// The quarters fixture is 64 x 64: it shows as 64 x 53 at (128, 73). The centres of its
// quarters, in reading order.
constexpr int kQuarterX[] = {144, 176, 144, 176};
constexpr int kQuarterY[] = {86, 86, 112, 112};

TEST(PrepRun, FourGreysGiveTheFourTonesInEveryFormat) {
  // Greys 100, 120, 140, 160: as they are, only tones 1 and 2; stretched, all four, in
  // whichever band order.
  for (const char* fixture : {"quarters.png", "quarters.jpg", "quarters.bmp", "quarters.gif",
                              "quarters.tga", "quarters-rle.tga", "quarters.ppm", "quarters.pgm"}) {
    SCOPED_TRACE(fixture);
    TempDir dir;
    const kit::Screen screen = prep_fixture(fixture, {"--tone=stretch"}, dir);
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(tone(screen, kQuarterX[q], kQuarterY[q]), q) << q;
    }
    EXPECT_TRUE(black_outside(screen, 128, 73, 192, 126));
  }
}

struct ToneCase {
  std::vector<std::string> options;
  int expected[4];  // colour index at each quarter's centre, within one
};

TEST(PrepRun, StretchGammaAndInversionInIndexOrder) {
  const ToneCase cases[] = {
      {{"--tone=stretch"}, {0, 85, 170, 255}},
      {{"--no-stretch"}, {100, 120, 140, 160}},
      {{"--tone=stretch", "--invert"}, {255, 170, 85, 0}},
      {{"--no-stretch", "--invert"}, {155, 135, 115, 95}},
      // 255 * (v / 255)^(1 / 2)
      {{"--no-stretch", "--gamma=2"}, {160, 175, 189, 202}},
      {{"--tone=stretch", "--gamma", "0.5"}, {0, 28, 113, 255}},
  };
  for (const ToneCase& c : cases) {
    std::string joined;
    for (const std::string& o : c.options) {
      joined += " " + o;
    }
    SCOPED_TRACE("options:" + joined);
    TempDir dir;
    std::vector<std::string> options = c.options;
    options.push_back("--band-order=index");
    const kit::Screen screen = prep_fixture("quarters.png", options, dir);
    for (int q = 0; q < 4; ++q) {
      EXPECT_NEAR(screen.get_pixel(kQuarterX[q], kQuarterY[q]), c.expected[q], 1) << q;
    }
    // The border stays black, inverted or not.
    EXPECT_TRUE(black_outside(screen, 128, 73, 192, 126));
  }
}

TEST(PrepRun, SmallPictureGrowsOnlyWhenAsked) {
  TempDir dir;
  const kit::Screen as_is = prep_fixture("tiny.png", {}, dir);
  // 4 x 4 shows as 4 x 3 at (158, 98).
  EXPECT_TRUE(black_outside(as_is, 158, 98, 162, 101));
  EXPECT_EQ(tone(as_is, 158, 98), 3);
  EXPECT_EQ(tone(as_is, 161, 100), 3);

  const kit::Screen enlarged = prep_fixture("tiny.png", {"--enlarge"}, dir);
  EXPECT_TRUE(black_outside(enlarged, 40, 0, 280, 200));
  EXPECT_EQ(tone(enlarged, 40, 0), 3);
  EXPECT_EQ(tone(enlarged, 279, 199), 3);
}

TEST(PrepRun, TransparencyShowsBlack) {
  // Columns of white at alpha 255, 127 and 0, 30 x 30: shows as 30 x 25 at (145, 87).
  TempDir dir;
  const kit::Screen screen = prep_fixture("alpha.png", {"--no-stretch", "--band-order=index"}, dir);
  EXPECT_EQ(screen.get_pixel(150, 100), 255);
  EXPECT_NEAR(screen.get_pixel(160, 100), 187, 1);
  EXPECT_EQ(screen.get_pixel(170, 100), 0);
}

TEST(PrepRun, HelpAndVersion) {
  TempDir dir;
  const RunResult help = run_prep({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: vorline-prep [OPTION]... INPUT OUTPUT.pcx\n"))
      << help.out;
  for (const char* option : {"--no-stretch", "--invert", "--gamma", "--enlarge",
                             "--tone=", "--band-order=", "--dither", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  const RunResult version = run_prep({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("vorline-prep ")) << version.out;
  EXPECT_EQ(version.err, "");
}

// The 18-byte header of an uncompressed 24-bit TGA picture, with no pixels after it.
std::vector<std::uint8_t> tga_header(int width, int height) {
  std::vector<std::uint8_t> h(18, 0);
  h[2] = 2;  // uncompressed true colour
  h[12] = static_cast<std::uint8_t>(width & 0xff);
  h[13] = static_cast<std::uint8_t>(width >> 8);
  h[14] = static_cast<std::uint8_t>(height & 0xff);
  h[15] = static_cast<std::uint8_t>(height >> 8);
  h[16] = 24;
  return h;
}

struct ErrorCase {
  const char* name;
  // Arguments, where IN_DIR, OUT and DIR stand for the test's files.
  std::vector<std::string> args;
  std::vector<const char*> message_parts;
};

TEST(PrepRun, BadInputsGiveClearErrorsAndStatusOne) {
  const std::string gradient = (kFixtures / "gradient.png").string();
  const ErrorCase cases[] = {
      {"missing input",
       {"DIR/nothing.png", "OUT"},
       {"cannot read '", "nothing.png': No such file or directory"}},
      {"directory as input", {"DIR", "OUT"}, {"cannot read '", "Is a directory"}},
      {"text file", {"DIR/text.png", "OUT"}, {"text.png': unsupported format"}},
      {"empty file", {"DIR/empty.png", "OUT"}, {"empty.png': unsupported format"}},
      {"a four-colour (two-bit) PCX",
       {"DIR/picture.pcx", "OUT"},
       {"picture.pcx': unsupported format: a PCX of a kind that is not read"}},
      {"truncated PNG", {"DIR/cut.png", "OUT"}, {"cut.png': damaged picture"}},
      {"unknown option",
       {"--frobnicate", gradient, "OUT"},
       {"unknown option '--frobnicate'", "--help"}},
      {"missing output", {gradient}, {"expected an input picture and an output file"}},
      // Were written raw: the name set the terminal's title and cleared its screen.
      {"control bytes in a name",
       {"DIR/\x1b]2;pwned\a\x1b[2J.png", "OUT"},
       {"\\033]2;pwned\\a\\033[2J.png': No such file or directory"}},
      {"control bytes in an option value", {"--tone=\x1b[2J", gradient, "OUT"}, {"not '\\033[2J'"}},
      {"invalid UTF-8 in an unknown option", {"--caf\xe9", gradient, "OUT"}, {"'--caf\\351'"}},
      {"bad gamma", {"--gamma=-1", gradient, "OUT"}, {"--gamma wants a number"}},
      {"output in a missing folder",
       {gradient, "DIR/no/out.pcx"},
       {"cannot write '", "No such file or directory"}},
      {"output is a folder", {gradient, "DIR"}, {"cannot write '", "Is a directory"}},
      {"output device full",
       {gradient, "/dev/full"},
       {"cannot write '/dev/full': No space left on device"}},
      // Was a black picture with status 0 after taking 794 MB.
      {"TGA header alone, declaring 10000 x 10000",
       {"DIR/header.tga", "OUT"},
       {"header.tga': damaged picture: truncated"}},
      {"TGA five bytes short",
       {"DIR/short.tga", "OUT"},
       {"short.tga': damaged picture: truncated"}},
      {"PGM cut short", {"DIR/cut.pgm", "OUT"}, {"cut.pgm': damaged picture: truncated"}},
      // Was: a read of 1 GiB before the refusal.
      {"endless device as input",
       {"/dev/zero", "OUT"},
       {"cannot read '/dev/zero': not a file or a pipe"}},
      // Were: hangs, in the open of each pipe.
      {"pipe without a writer as input", {"DIR/in.fifo", "OUT"}, {"in.fifo': unsupported format"}},
      {"pipe without a reader as output",
       {gradient, "DIR/out.fifo"},
       {"cannot write '", "out.fifo': no reader"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::uint8_t> cut = read_bytes(gradient);
    cut.resize(cut.size() / 2);
    write_bytes(dir / "cut.png", cut);
    write_bytes(dir / "text.png", {'h', 'e', 'l', 'l', 'o', '\n'});
    write_bytes(dir / "empty.png", {});
    std::vector<std::uint8_t> two_bit =
        kit::encode_pcx({.width = 2, .height = 2, .indices = {1, 2, 3, 4}, .palette = {}});
    two_bit[3] = 2;  // bits per pixel
    write_bytes(dir / "picture.pcx", two_bit);
    write_bytes(dir / "out.pcx", {'o', 'l', 'd'});
    write_bytes(dir / "header.tga", tga_header(10000, 10000));
    std::vector<std::uint8_t> short_tga = tga_header(100, 100);
    short_tga.resize(short_tga.size() + 100 * 100 * 3 - 5, 0x80);
    write_bytes(dir / "short.tga", short_tga);
    std::vector<std::uint8_t> cut_pgm = read_bytes(kFixtures / "quarters.pgm");
    cut_pgm.pop_back();
    write_bytes(dir / "cut.pgm", cut_pgm);
    ASSERT_EQ(::mkfifo((dir / "in.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0600), 0);
    const std::vector<std::string> before = dir.names();

    std::vector<std::string> args;
    for (std::string a : c.args) {
      if (a == "OUT") {
        a = (dir / "out.pcx").string();
      }
      if (a.starts_with("DIR")) {
        a = dir.path().string() + a.substr(3);
      }
      args.push_back(a);
    }
    const RunResult result = run_prep(args, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("vorline-prep: ")) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    for (const char* part : c.message_parts) {
      EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
    }
    // Nothing written, nothing left behind.
    EXPECT_EQ(read_text(dir / "out.pcx"), "old");
    EXPECT_EQ(dir.names(), before);
  }
}

TEST(PrepRun, APipeAsInputIsReadToItsEnd) {
  TempDir dir;
  const fs::path fifo = dir / "in.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::uint8_t> picture = read_bytes(kFixtures / "gradient.png");
  // The picture is put in the pipe before vorline-prep starts, and its writer is gone by
  // then: a writer racing the reader could find it already ended (a pipe without a writer
  // reads as empty) and then wait for ever for a reader. A reader held open here keeps the
  // bytes in the pipe until vorline-prep takes them.
  const int keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(keep, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_LT(picture.size(), 4096u);  // fits the pipe, so the write cannot block
  ASSERT_EQ(::write(writer, picture.data(), picture.size()), static_cast<ssize_t>(picture.size()));
  ::close(writer);
  const RunResult piped = run_prep({fifo.string(), (dir / "piped.pcx").string()}, dir);
  ::close(keep);
  ASSERT_EQ(piped.status, 0) << piped.err;
  const RunResult direct =
      run_prep({(kFixtures / "gradient.png").string(), (dir / "direct.pcx").string()}, dir);
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(read_bytes(dir / "piped.pcx"), read_bytes(dir / "direct.pcx"));
}

// ---------------------------------------------------------------------------------------
// The output file.

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PrepOutput, NewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  TempDir dir;
  const std::string input = (kFixtures / "gradient.png").string();
  const mode_t old_mask = ::umask(027);
  const RunResult created = run_prep({input, (dir / "new.pcx").string()}, dir);
  ::umask(old_mask);
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(mode_of(dir / "new.pcx"), 0640u);

  write_bytes(dir / "old.pcx", {'o', 'l', 'd'});
  ::chmod((dir / "old.pcx").c_str(), 0604);
  const RunResult replaced = run_prep({input, (dir / "old.pcx").string()}, dir);
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(mode_of(dir / "old.pcx"), 0604u);
  EXPECT_EQ(read_bytes(dir / "old.pcx"), read_bytes(dir / "new.pcx"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"new.pcx", "old.pcx"}));
}

// An output that would lose the user a file is refused before anything is read or written:
// status 2, a message that says why, and every file as it was.
struct RefusedTargetCase {
  const char* name;
  const char* output;  // in the test's folder; "photo.png" is the input
  const char* message_part;
};

TEST(PrepOutput, AnOutputThatIsTheInputIsRefused) {
  const RefusedTargetCase cases[] = {
      // Was: status 0 and the photo replaced by its grey picture.
      {"the same name", "photo.png", "is the input picture"},
      {"another spelling of the name", "./photo.png", "is the input picture"},
      {"a hard link to the input", "hard.png", "is the input picture"},
      {"a symbolic link to the input", "soft.pcx", "is the input picture"},
  };
  for (const RefusedTargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<std::uint8_t> photo = read_bytes(kFixtures / "gradient.png");
    write_bytes(dir / "photo.png", photo);
    ASSERT_EQ(::link((dir / "photo.png").c_str(), (dir / "hard.png").c_str()), 0);
    fs::create_symlink("photo.png", dir / "soft.pcx");
    const std::vector<std::string> before = dir.names();
    const RunResult result =
        run_prep({(dir / "photo.png").string(), (dir / c.output).string()}, dir);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.message_part), std::string::npos) << result.err;
    EXPECT_EQ(read_bytes(dir / "photo.png"), photo);
    EXPECT_EQ(dir.names(), before);
  }
}

// A file the user may not write is refused as the shell's `>` would refuse it; the rename
// that replaces a file would otherwise ignore its mode. The tests run as root, who may write
// anything, so vorline-prep runs here as the user nobody (setpriv, util-linux).
TEST(PrepOutput, AFileTheUserMayNotWriteIsRefused) {
  if (::access("/usr/bin/setpriv", X_OK) != 0 || ::geteuid() != 0) {
    GTEST_SKIP() << "needs root and setpriv to run vorline-prep as another user";
  }
  TempDir dir;
  // nobody's own folder, as a user's is: the temporary beside the file can be made there.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
  write_bytes(dir / "photo.png", read_bytes(kFixtures / "gradient.png"));
  ASSERT_EQ(::chmod((dir / "photo.png").c_str(), 0644), 0);
  const auto as_nobody = [&dir](const fs::path& output) {
    return run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                VORLINE_PREP_BINARY, (dir / "photo.png").string(), output.string()},
               dir);
  };
  for (const mode_t mode : {mode_t{0444}, mode_t{0644}}) {
    SCOPED_TRACE(mode);
    write_bytes(dir / "keep.pcx", {'o', 'l', 'd'});
    ASSERT_EQ(::chown((dir / "keep.pcx").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((dir / "keep.pcx").c_str(), mode), 0);
    const RunResult result = as_nobody(dir / "keep.pcx");
    if (mode == 0444) {
      // Was: status 0, and keep.pcx the new picture, still mode 0444.
      EXPECT_EQ(result.status, 2);
      EXPECT_NE(result.err.find("keep.pcx': Permission denied"), std::string::npos) << result.err;
      EXPECT_EQ(read_text(dir / "keep.pcx"), "old");
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_NE(read_text(dir / "keep.pcx"), "old");
    }
  }
}

TEST(PrepOutput, ALinkHasTheFileItNamesReplaced) {
  TempDir dir;
  write_bytes(dir / "real.pcx", {'o', 'l', 'd'});
  fs::create_symlink("real.pcx", dir / "link.pcx");
  const RunResult result =
      run_prep({(kFixtures / "gradient.png").string(), (dir / "link.pcx").string()}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.pcx"));
  EXPECT_EQ(read_bytes(dir / "real.pcx")[0], 10);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.pcx", "real.pcx"}));
}

TEST(PrepOutput, APipeIsWrittenDirectly) {
  TempDir dir;
  const fs::path fifo = dir / "pipe.pcx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader must be there for the writer's open to succeed; the whole file fits in the
  // pipe's buffer, so it is read after the program ends.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const RunResult result = run_prep({(kFixtures / "gradient.png").string(), fifo.string()}, dir);
  std::vector<std::uint8_t> received;
  std::uint8_t chunk[4096];
  for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) {
    received.insert(received.end(), chunk, chunk + n);
  }
  ::close(reader);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"pipe.pcx"}));

  const RunResult to_file =
      run_prep({(kFixtures / "gradient.png").string(), (dir / "file.pcx").string()}, dir);
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(received, read_bytes(dir / "file.pcx"));
}

// ulimit -f 10: the picture does not fit. Was: killed by SIGXFSZ with the temporary left.
TEST(PrepOutput, AFileSizeLimitIsAnErrorAndLeavesTheOldFile) {
  TempDir dir;
  write_bytes(dir / "out.pcx", {'o', 'l', 'd'});
  const RunResult result =
      run({"/bin/sh", "-c", "ulimit -f 10; exec \"$0\" \"$@\"", VORLINE_PREP_BINARY,
           (kFixtures / "gradient.png").string(), (dir / "out.pcx").string()},
          dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot write '" + (dir / "out.pcx").string() + "': File too large"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(read_text(dir / "out.pcx"), "old");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.pcx"});
}

// Every signal that ends the process, arriving while the temporary file is being written:
// vorline-prep's handlers remove it and the signal still ends the process.
TEST(PrepOutput, ASignalWhileWritingLeavesNoTemporaryFile) {
  for (const int sig : TemporaryRemovedOnSignals::kSignals) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    const pid_t pid = ::fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};  // the signals that dump core need not
      ::setrlimit(RLIMIT_CORE, &no_core);
      const TemporaryRemovedOnSignals cleanup;
      const kit::PendingTemporary temp(dir.path());
      if (temp.fd() >= 0 && ::write(temp.fd(), "half", 4) == 4) {
        ::raise(sig);
      }
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
  }
}

// ---------------------------------------------------------------------------------------
// Other readers of the written file.

// `convert` on PATH may be something else entirely; only ImageMagick's will do.
std::optional<std::string> find_imagemagick(const TempDir& dir) {
  std::vector<std::string> candidates = {"/usr/bin/convert"};
  if (const auto on_path = find_in_path("convert")) {
    candidates.push_back(*on_path);
  }
  for (const std::string& candidate : candidates) {
    if (::access(candidate.c_str(), X_OK) != 0) {
      continue;
    }
    const RunResult version = run({candidate, "-version"}, dir);
    if (version.status == 0 && version.out.find("ImageMagick") != std::string::npos) {
      return candidate;
    }
  }
  return std::nullopt;
}

// The grey of every screen pixel, as the file's palette shows its colour index.
std::vector<std::uint8_t> prepped_pixels(const TempDir& dir) {
  const RunResult result =
      run_prep({(kFixtures / "gradient.png").string(), (dir / "out.pcx").string()}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<std::uint8_t> file = read_bytes(dir / "out.pcx");
  const kit::Screen screen = draw(file);
  const std::size_t palette_at = file.size() - 768;
  std::vector<std::uint8_t> greys;
  for (const std::uint8_t index : screen.pixels()) {
    greys.push_back(file[palette_at + std::size_t{index} * 3]);
  }
  return greys;
}

// Each pixel's red, green and blue must all be its grey.
void expect_grey_of(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& greys) {
  ASSERT_EQ(rgb.size(), greys.size() * 3);
  for (std::size_t i = 0; i < greys.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(rgb[i * 3 + c], greys[i]) << "pixel " << i;
    }
  }
}

TEST(PrepInterop, ImageMagickReadsTheSamePixels) {
  TempDir dir;
  const auto convert = find_imagemagick(dir);
  if (!convert) {
    GTEST_SKIP() << "ImageMagick is not installed";
  }
  const std::vector<std::uint8_t> greys = prepped_pixels(dir);
  const RunResult result = run(
      {*convert, (dir / "out.pcx").string(), "-depth", "8", "rgb:" + (dir / "out.rgb").string()},
      dir);
  ASSERT_EQ(result.status, 0) << result.err;
  expect_grey_of(read_bytes(dir / "out.rgb"), greys);
}

TEST(PrepInterop, NetpbmReadsTheSamePixels) {
  TempDir dir;
  const auto pcxtoppm = find_in_path("pcxtoppm");
  if (!pcxtoppm) {
    GTEST_SKIP() << "netpbm is not installed";
  }
  const std::vector<std::uint8_t> greys = prepped_pixels(dir);
  const RunResult result = run({*pcxtoppm, (dir / "out.pcx").string()}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  // A binary PPM: "P6", width, height, maximum, each followed by one white space.
  const std::string expected_header = "P6\n320 200\n255\n";
  ASSERT_TRUE(result.out.starts_with(expected_header)) << result.out.substr(0, 20);
  const std::vector<std::uint8_t> rgb(
      result.out.begin() + static_cast<std::ptrdiff_t>(expected_header.size()), result.out.end());
  expect_grey_of(rgb, greys);
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
