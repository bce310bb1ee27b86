// vorline-prep: the real program on real files, read back with the kit's own PCX decoder and,
// where installed, with ImageMagick and netpbm.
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

struct PlacementRunCase {
  std::vector<std::string> options;
  bool follows_the_gradient;  // never a darker tone to the right
};

TEST(PrepRun, EveryPlacementShowsAGradientInFourTones) {
  const PlacementRunCase cases[] = {
      // The default mixes the two darkest tones where the gradient lies between them.
      {{}, false},
      {{"--dither=none"}, true},
      {{"--tone=global", "--dither=none"}, true},
      // A neighbourhood's quartiles lie around the middle of a smooth gradient wherever it
      // is, so they make it a band of middle tones that flickers between the two.
      {{"--tone=quartiles"}, false},
      {{"--tone=equalise", "--dither=none"}, true},
      {{"--tone=stretch"}, true},
      {{"--band-order=index", "--dither=none"}, true},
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

// The common formats are read without libvips and its hundred libraries, which take most
// of a small picture's time to load; the others open it when they need it. The loader's own
// account of the files it maps (LD_DEBUG=files) tells.
TEST(PrepRun, OnlyThePicturesThatNeedLibvipsLoadIt) {
  const struct {
    const char* fixture;
    bool loads_vips;
  } cases[] = {
      {"quarters.png", false},      {"quarters.jpg", false},     {"quarters-16bit.pgm", false},
      {"quarters-8bit.pcx", false}, {"colours-p3.png", false},   {"orientation-6.jpg", false},
      {"quarters.webp", true},      {"quarters-cmyk.jpg", true}, {"quarters.tif", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    const RunResult result = run({"/usr/bin/env", "LD_DEBUG=files", VORLINE_PREP_BINARY,
                                  (kFixtures / c.fixture).string(), (dir / "out.pcx").string()},
                                 dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("file=libvips.so") != std::string::npos, c.loads_vips);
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
