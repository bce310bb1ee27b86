// vorline-prep's picture reading: the fixtures in every format and variant (made by
// tests/fixtures/prep/make_fixtures.sh with Debian's ImageMagick, vips and exiftool) read as
// the same grey picture, right side up, through their colour profiles, and every one of them
// cut short is refused as damaged.

#include "picture_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image.h"
#include "orientation.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = fs::path(VORLINE_FIXTURES) / "prep";

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TempFile {
  fs::path path;
  explicit TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
      : path(fs::temp_directory_path() /
             ("vorline-reader-" + std::to_string(::getpid()) + "-" + name)) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { fs::remove(path); }
};

GreyPicture read_ok(const std::string& fixture) {
  const GreyRead read = read_grey_picture((kFixtures / fixture).string(), false);
  EXPECT_EQ(read.status, ReadStatus::kOk) << fixture << ": " << read.error;
  return read.grey;
}

// The largest difference between two grey pictures of one size (1 when the sizes differ).
double largest_difference(const GreyPicture& a, const GreyPicture& b) {
  if (a.size != b.size || a.linear.size() != b.linear.size()) {
    return 1.0;
  }
  double most = 0.0;
  for (std::size_t i = 0; i < a.linear.size(); ++i) {
    most = std::max(most, static_cast<double>(std::abs(a.linear[i] - b.linear[i])));
  }
  return most;
}

std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct FormatCase {
  const char* fixture;
  double tolerance;  // in linear light; the lossy codecs move the greys a little
};

// The greys of the quarters are 100 ... 160 of 255: linear 0.127 ... 0.352, so 0.004 is
// about one step of 255 there.
constexpr double kLossless = 1e-5;
constexpr double kOneStep = 0.004;

TEST(PictureReader, EveryFormatAndVariantGivesTheSameGreys) {
  const GreyPicture reference = read_ok("quarters.png");
  ASSERT_EQ(reference.size, (Size{64, 53}));
  const FormatCase cases[] = {
      {"quarters-grey.png", kLossless},
      {"quarters-palette.png", kLossless},
      {"quarters-16bit.png", kLossless},
      {"quarters-srgb-profile.png", kOneStep},
      {"quarters.jpg", kOneStep},
      {"quarters-progressive.jpg", kOneStep},
      // CMYK without a profile goes through a press profile; ImageMagick made the CMYK with
      // no profile at all, so the greys come back near, not equal.
      {"quarters-cmyk.jpg", 15 * kOneStep},
      {"quarters.gif", kLossless},
      {"quarters-interlaced.gif", kLossless},
      {"quarters-animated.gif", kLossless},
      {"quarters.webp", kLossless},
      {"quarters.heic", 3 * kOneStep},
      {"quarters.avif", 3 * kOneStep},
      {"quarters.tif", kLossless},
      {"quarters-16bit.tif", kLossless},
      {"quarters.bmp", kLossless},
      {"quarters.tga", kLossless},
      {"quarters-rle.tga", kLossless},
      {"quarters.pgm", kLossless},
      {"quarters.ppm", kLossless},
      {"quarters-16bit.pgm", kLossless},
      {"quarters-16bit.ppm", kLossless},
      {"quarters-8bit.pcx", kLossless},
      {"quarters-24bit.pcx", kLossless},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    EXPECT_LE(largest_difference(read_ok(c.fixture), reference), c.tolerance);
  }
}

TEST(PictureReader, EveryFormatCutShortIsRefusedAsDamaged) {
  // Each fixture cut to half its length; and a JPEG cut short that still ends with the
  // end-of-picture marker, which a decoder would otherwise fill in with grey.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cut;
  for (const char* fixture :
       {"quarters.png", "quarters-16bit.png", "quarters.jpg", "quarters-progressive.jpg",
        "quarters.gif", "quarters.webp", "quarters.heic", "quarters.avif", "quarters.tif",
        "quarters.bmp", "quarters.tga", "quarters-rle.tga", "quarters.pgm", "quarters-16bit.pgm",
        "quarters-16bit.ppm", "quarters-8bit.pcx", "quarters-24bit.pcx"}) {
    std::vector<std::uint8_t> bytes = file_bytes(kFixtures / fixture);
    bytes.resize(bytes.size() / 2);
    cut.emplace_back(fixture, bytes);
  }
  std::vector<std::uint8_t> ends_with_eoi = file_bytes(kFixtures / "quarters.jpg");
  ends_with_eoi.resize(ends_with_eoi.size() / 2);
  ends_with_eoi.insert(ends_with_eoi.end(), {0xff, 0xd9});
  cut.emplace_back("cut-with-eoi.jpg", ends_with_eoi);
  // A whole GIF, trailer and all, whose 64 x 64 frame's codes end after one pixel: its
  // decoder fills the rest with the background.
  cut.emplace_back(
      "codes-end-early.gif",
      std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9',  'a',  64,   0,    64, 0, 0x80, 0,
                                0,   0,   0,   0,   0xff, 0xff, 0xff, 0x2c, 0,  0, 0,    0,
                                64,  0,   64,  0,   0,    2,    2,    0x44, 1,  0, 0x3b});

  for (const auto& [name, bytes] : cut) {
    SCOPED_TRACE(name);
    const TempFile file(name, bytes);
    const GreyRead read = read_grey_picture(file.path.string(), false);
    EXPECT_EQ(read.status, ReadStatus::kDamaged) << read.error;
  }
}

TEST(PictureReader, EveryOrientationShowsUpright) {
  const GreyPicture upright = read_ok("upright.png");
  ASSERT_EQ(upright.size, (Size{48, 25}));
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    // JPEG at quality 100 moves the levels by a step or two at the block's edges.
    EXPECT_LE(largest_difference(read_ok("orientation-" + std::to_string(o) + ".jpg"), upright),
              6 * kOneStep);
  }
}

TEST(PictureReader, ColoursGoThroughTheirProfile) {
  const GreyPicture srgb = read_ok("colours.png");
  // The same colours stored as Display P3 values, with the profile that says so.
  EXPECT_LE(largest_difference(read_ok("colours-p3.png"), srgb), kOneStep);
  // The P3 values taken as sRGB are other colours: a different grey by far more.
  EXPECT_GE(largest_difference(read_ok("colours-p3-untagged.png"), srgb), 4 * kOneStep);
}

// The turn of a 3 x 2 picture for each tag, as the shown picture's rows.
struct TurnCase {
  int orientation;
  Size shown;
  std::vector<float> linear;
};

TEST(PictureReader, ShownUprightTurnsAsTheTagSays) {
  // Stored:  0 1 2
  //          3 4 5
  const GreyPicture stored{{3, 2}, {0, 1, 2, 3, 4, 5}};
  const TurnCase cases[] = {
      {1, {3, 2}, {0, 1, 2, 3, 4, 5}}, {2, {3, 2}, {2, 1, 0, 5, 4, 3}},  // mirrored left to right
      {3, {3, 2}, {5, 4, 3, 2, 1, 0}},                                   // half a turn
      {4, {3, 2}, {3, 4, 5, 0, 1, 2}},                                   // mirrored top to bottom
      {5, {2, 3}, {0, 3, 1, 4, 2, 5}},                                   // transposed
      {6, {2, 3}, {3, 0, 4, 1, 5, 2}},                                   // a quarter turn clockwise
      {7, {2, 3}, {5, 2, 4, 1, 3, 0}},                                   // transposed the other way
      {8, {2, 3}, {2, 5, 1, 4, 0, 3}},  // a quarter turn anticlockwise
      {0, {3, 2}, {0, 1, 2, 3, 4, 5}},  // no tag: as stored
      {9, {3, 2}, {0, 1, 2, 3, 4, 5}},  // a value no tag has: as stored
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation));
    const GreyPicture shown = shown_upright(stored, c.orientation);
    EXPECT_EQ(shown.size, c.shown);
    EXPECT_EQ(shown.linear, c.linear);
  }
}

TEST(PictureReader, MemoryAndFileGiveTheSamePicture) {
  for (const char* fixture : {"quarters.png", "quarters.jpg", "quarters-8bit.pcx"}) {
    SCOPED_TRACE(fixture);
    const std::vector<std::uint8_t> bytes = file_bytes(kFixtures / fixture);
    const GreyRead from_memory = read_grey_picture(bytes, false);
    ASSERT_EQ(from_memory.status, ReadStatus::kOk) << from_memory.error;
    EXPECT_EQ(largest_difference(from_memory.grey, read_ok(fixture)), 0.0);
  }
}

struct RefusalCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  ReadStatus status;
  const char* error_part;
};

// A GIF header that declares 20000 x 20000 pixels over one tiny frame: its decoder would
// take 1.6 GB for the whole frame before finding the data short.
std::vector<std::uint8_t> huge_gif() {
  const std::uint8_t lo = 20000 & 0xff;
  const std::uint8_t hi = 20000 >> 8;
  return {'G',  'I',  'F', '8', '9', 'a', lo, hi, lo, hi, 0x80, 0, 0, 0,    0, 0, 0xff, 0xff,
          0xff, 0x2c, 0,   0,   0,   0,   lo, hi, lo, hi, 0,    2, 2, 0x44, 1, 0, 0x3b};
}

// A PNG signature and header chunk declaring `width` x `height`, 8-bit RGB, and the start of
// an image data chunk whose data never comes.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      chunk.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<unsigned>(chunk.size())));
  png.insert(png.end(), chunk.begin(), chunk.end());
  for (int shift = 24; shift >= 0; shift -= 8) {
    png.push_back(static_cast<std::uint8_t>(crc >> shift));
  }
  png.insert(png.end(), {0, 0, 0x10, 0, 'I', 'D', 'A', 'T'});
  return png;
}

// A one-bit PCX header of 1000 x 1000 pixels with no colour planes, and a little data.
std::vector<std::uint8_t> pcx_without_planes() {
  std::vector<std::uint8_t> pcx(160, 0);
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 1;           // bits a pixel
  pcx[8] = 999 & 0xff;  // the last column
  pcx[9] = 999 >> 8;
  pcx[10] = 999 & 0xff;  // the last row
  pcx[11] = 999 >> 8;
  pcx[65] = 0;    // planes
  pcx[66] = 125;  // bytes a scan line of a plane
  return pcx;
}

TEST(PictureReader, WhatCannotBeReadIsRefused) {
  std::vector<std::uint8_t> svg = {'<', 's', 'v', 'g', ' ', 'x', 'm', 'l', 'n', 's', '=',
                                   '"', 'h', 't', 't', 'p', ':', '/', '/', 'w', 'w', 'w',
                                   '.', 'w', '3', '.', 'o', 'r', 'g', '/', '2', '0', '0',
                                   '0', '/', 's', 'v', 'g', '"', '/', '>'};
  const RefusalCase cases[] = {
      {"empty", {}, ReadStatus::kUnsupported, "empty"},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, ReadStatus::kUnsupported, "not a PNG"},
      // libvips reads SVG, but that is no photo and its reader is not let near the data.
      {"SVG", svg, ReadStatus::kUnsupported, "not a PNG"},
      {"a GIF frame of 400 million pixels", huge_gif(), ReadStatus::kUnreadable,
       "more than 100 million pixels"},
      // Within the pixel limit, but a single row would take gigabytes.
      {"a PNG 20 million pixels wide", png_header(20'000'000, 1), ReadStatus::kUnreadable,
       "wider or taller than 10 million pixels"},
      {"a PGM 20 million pixels tall", text_bytes("P5 1 20000000 255\n"), ReadStatus::kUnreadable,
       "wider or taller than 10 million pixels"},
      {"a PNG of 2000 million pixels", png_header(50'000, 40'000), ReadStatus::kUnreadable,
       "more than 1000 million pixels"},
      {"a PCX with no colour planes", pcx_without_planes(), ReadStatus::kUnsupported,
       "a PCX of a kind that is not read"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GreyRead read = read_grey_picture(c.bytes, false);
    EXPECT_EQ(read.status, c.status);
    EXPECT_NE(read.error.find(c.error_part), std::string::npos) << read.error;
  }
}

}  // namespace
}  // namespace vorline::prep
