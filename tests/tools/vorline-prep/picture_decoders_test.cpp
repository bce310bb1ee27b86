// The direct decoders (libpng, libjpeg-turbo, the PNM reader, lcms2 for profiles) against
// libvips on the same files: the same rows, at full size and shrunk on load, so that a
// picture reads the same whichever path takes it; the variants they leave to libvips still
// read, from a pipe too; and the EXIF orientation as the bytes give it.

#include "picture_decoders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exif_orientation.h"
#include "picture_rows.h"
#include "pnm_decoder.h"
#include "vips_decoder.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = fs::path(VORLINE_FIXTURES) / "prep";

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every row a decoder hands on, as 16-bit samples (8-bit ones times 257), with its layout;
// rows come at most `final_size` times four each way where the decoder can shrink.
class KeptRows final : public RowSink {
 public:
  explicit KeptRows(std::optional<Size> final = std::nullopt) : final_(final) {}
  std::optional<Size> final_size(Size stored, int orientation) override {
    stored_ = stored;
    orientation_ = orientation;
    return final_;
  }
  void begin(const RowLayout& layout, std::span<const std::uint8_t>) override { layout_ = layout; }
  void row(const void* samples) override {
    const std::size_t n =
        static_cast<std::size_t>(layout_.width) * static_cast<std::size_t>(layout_.bands);
    for (std::size_t i = 0; i < n; ++i) {
      samples_.push_back(
          layout_.sixteen_bits
              ? static_cast<const std::uint16_t*>(samples)[i]
              : static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(samples)[i] * 257));
    }
    ++rows_;
  }

  std::optional<Size> final_;
  Size stored_;
  int orientation_ = 0;
  RowLayout layout_;
  int rows_ = 0;
  std::vector<std::uint16_t> samples_;
};

DecodeResult decode_direct(const std::vector<std::uint8_t>& bytes, RowSink& rows) {
  InputSource input = InputSource::of_memory(bytes);
  return decode_picture(input, nullptr, rows, kMaxInputPixels);
}

DecodeResult decode_vips(const std::vector<std::uint8_t>& bytes, RowSink& rows) {
  InputSource input = InputSource::of_memory(bytes);
  return decode_with_vips(input, nullptr, rows, kMaxInputPixels);
}

// The largest difference of two decoders' samples, in 16-bit steps (65535 when the layouts
// differ).
int largest_difference(const KeptRows& a, const KeptRows& b) {
  if (a.layout_.width != b.layout_.width || a.layout_.height != b.layout_.height ||
      a.layout_.bands != b.layout_.bands || a.samples_.size() != b.samples_.size()) {
    return 65535;
  }
  int most = 0;
  for (std::size_t i = 0; i < a.samples_.size(); ++i) {
    most = std::max(most, std::abs(int{a.samples_[i]} - int{b.samples_[i]}));
  }
  return most;
}

struct SameAsVipsCase {
  const char* fixture;
  std::optional<Size> final_size;  // what the rows are to come near; nothing: full size
  int tolerance;                   // in 16-bit steps
};

TEST(PictureDecoders, DirectDecodersGiveTheRowsLibvipsGives) {
  const SameAsVipsCase cases[] = {
      {"quarters.png", std::nullopt, 0},
      {"quarters-grey.png", std::nullopt, 0},
      {"quarters-palette.png", std::nullopt, 0},
      {"quarters-16bit.png", std::nullopt, 0},
      {"alpha.png", std::nullopt, 0},
      {"gradient.png", std::nullopt, 0},
      {"quarters.jpg", std::nullopt, 0},
      {"quarters-progressive.jpg", std::nullopt, 0},
      {"orientation-6.jpg", std::nullopt, 0},
      // Shrunk on load: 64 x 64 at 1/2 for 8 x 6, at 1/4 for 4 x 3, at 1/8 for 2 x 1.
      {"quarters.jpg", Size{8, 6}, 0},
      {"quarters.jpg", Size{4, 3}, 0},
      {"quarters-progressive.jpg", Size{2, 1}, 0},
      {"quarters.pgm", std::nullopt, 0},
      {"quarters.ppm", std::nullopt, 0},
      {"quarters-16bit.pgm", std::nullopt, 0},
      {"quarters-16bit.ppm", std::nullopt, 0},
      // Through the profile, 16 bits out (a step of the 8-bit input is 257): lcms2's own sRGB
      // profile against the one libvips carries. They agree on greys; on the saturated
      // colours at the edge of the sRGB gamut within two 8-bit steps.
      {"quarters-srgb-profile.png", std::nullopt, 64},
      {"colours-p3.png", std::nullopt, 2 * 257},
  };
  for (const SameAsVipsCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.final_size ? " shrunk" : ""));
    const std::vector<std::uint8_t> bytes = file_bytes(kFixtures / c.fixture);
    KeptRows direct(c.final_size);
    KeptRows vips(c.final_size);
    const DecodeResult by_direct = decode_direct(bytes, direct);
    const DecodeResult by_vips = decode_vips(bytes, vips);
    ASSERT_EQ(by_direct.kind, DecodeResult::Kind::kDone) << by_direct.error;
    ASSERT_EQ(by_vips.kind, DecodeResult::Kind::kDone) << by_vips.error;
    EXPECT_EQ(direct.stored_, vips.stored_);
    EXPECT_EQ(direct.orientation_, vips.orientation_);
    EXPECT_EQ(direct.rows_, direct.layout_.height);
    EXPECT_LE(largest_difference(direct, vips), c.tolerance);
  }
}

TEST(PictureDecoders, ShrinkOnLoadKeepsFourPixelsForEveryFinalOne) {
  const std::vector<std::uint8_t> bytes = file_bytes(kFixtures / "quarters.jpg");  // 64 x 64
  const struct {
    Size final_size;
    Size decoded;
  } cases[] = {
      {{64, 64}, {64, 64}}, {{9, 6}, {64, 64}}, {{8, 6}, {32, 32}},
      {{8, 9}, {64, 64}},   {{4, 3}, {16, 16}}, {{2, 1}, {8, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.final_size.width) + " x " + std::to_string(c.final_size.height));
    KeptRows rows(c.final_size);
    ASSERT_EQ(decode_direct(bytes, rows).kind, DecodeResult::Kind::kDone);
    EXPECT_EQ((Size{rows.layout_.width, rows.layout_.height}), c.decoded);
  }
}

// A named pipe holding `bytes` and no writer, as a reader opened it.
class FilledPipe {
 public:
  explicit FilledPipe(const std::vector<std::uint8_t>& bytes)
      : path_(fs::temp_directory_path() / ("vorline-decoders-" + std::to_string(::getpid()))) {
    fs::remove(path_);
    if (::mkfifo(path_.c_str(), 0600) != 0) {
      return;
    }
    reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(path_.c_str(), O_WRONLY);
    if (reader_ < 0 || writer < 0 || bytes.size() > 4096 ||
        ::write(writer, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    ::close(writer);
    ::fcntl(reader_, F_SETFL, ::fcntl(reader_, F_GETFL) & ~O_NONBLOCK);
  }
  ~FilledPipe() {
    ::close(reader_);
    fs::remove(path_);
  }
  int reader() const { return reader_; }

 private:
  fs::path path_;
  int reader_ = -1;
};

TEST(PictureDecoders, WhatTheDirectDecodersLeaveReadsThroughLibvipsFromAPipeToo) {
  // A CMYK JPEG is left once its header is read, a WebP at once, a PNG read directly: from a
  // pipe, the bytes read before the hand-over are read again.
  for (const char* fixture : {"quarters-cmyk.jpg", "quarters.webp", "quarters.png"}) {
    SCOPED_TRACE(fixture);
    const std::vector<std::uint8_t> bytes = file_bytes(kFixtures / fixture);
    KeptRows from_memory;
    ASSERT_EQ(decode_direct(bytes, from_memory).kind, DecodeResult::Kind::kDone);
    const FilledPipe pipe(bytes);
    InputSource input = InputSource::of_descriptor(pipe.reader(), false);
    KeptRows from_pipe;
    const DecodeResult result = decode_picture(input, nullptr, from_pipe, kMaxInputPixels);
    ASSERT_EQ(result.kind, DecodeResult::Kind::kDone) << result.error;
    EXPECT_EQ(from_pipe.samples_, from_memory.samples_);
  }
}

struct PnmCase {
  const char* what;
  std::string bytes;
  DecodeResult::Kind kind;
  const char* error;
};

TEST(PictureDecoders, ThePnmKindsLeftToLibvipsAreCheckedFirst) {
  // libvips' text reader spent 15 s on a few bytes that declared 3 x 3777244 pixels (found
  // by fuzz_prep): a header that is broken, or promises more samples than the file can
  // hold, is refused before libvips sees it.
  const PnmCase cases[] = {
      {"a text PGM", "P2\n2 2\n255\n0 64\n128 255\n", DecodeResult::Kind::kHandOver, ""},
      {"a text bitmap, digits run together", "P1\n4 2\n01011010\n", DecodeResult::Kind::kHandOver,
       ""},
      {"a binary PGM of maxval 1000", "P5 2 1 1000\n\x01\x02\x03\x04",
       DecodeResult::Kind::kHandOver, ""},
      {"a text PGM without its samples", "P2 3 3777244 255\n7", DecodeResult::Kind::kFailed,
       "truncated"},
      {"a binary bitmap without its rows", "P4 64 1000000\n", DecodeResult::Kind::kFailed,
       "truncated"},
      {"a binary PGM of maxval 1000 cut short", "P5 64 64 1000\n\x01\x02",
       DecodeResult::Kind::kFailed, "truncated"},
      {"bytes where the width goes", "P2\x92 3\xf5'\n3777244", DecodeResult::Kind::kFailed,
       "broken header"},
      {"a maxval past 16 bits", "P2 1 1 70000\n1\n", DecodeResult::Kind::kFailed, "broken header"},
      {"a text PPM 20 million pixels wide", "P3 20000000 1 255\n", DecodeResult::Kind::kFailed,
       "wider or taller"},
  };
  for (const PnmCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    InputSource input = InputSource::of_memory(bytes);
    KeptRows rows;
    const DecodeResult result = decode_pnm(input, rows, kMaxInputPixels);
    EXPECT_EQ(result.kind, c.kind) << result.error;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    if (c.kind == DecodeResult::Kind::kHandOver) {
      // And libvips reads what was left to it.
      KeptRows from_vips;
      EXPECT_EQ(decode_direct(bytes, from_vips).kind, DecodeResult::Kind::kDone);
    }
  }
}

// EXIF data as a TIFF header and one directory: `entries` of 12 bytes each.
std::vector<std::uint8_t> exif(bool big_endian,
                               const std::vector<std::vector<std::uint8_t>>& entries) {
  std::vector<std::uint8_t> t = big_endian ? std::vector<std::uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8}
                                           : std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto n = static_cast<std::uint8_t>(entries.size());
  t.push_back(big_endian ? 0 : n);
  t.push_back(big_endian ? n : 0);
  for (const auto& e : entries) {
    std::copy(e.begin(), e.end(), std::back_inserter(t));
  }
  t.resize(t.size() + 4, 0);  // no next directory
  return t;
}

struct OrientationCase {
  const char* what;
  std::vector<std::uint8_t> tiff;
  int orientation;
};

TEST(ExifOrientation, TheTagAsItsBytesGiveIt) {
  // Tag 0x0112, type, count, value: little-endian then big-endian.
  const std::vector<std::uint8_t> le_short6 = {0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0};
  const std::vector<std::uint8_t> be_short8 = {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0};
  const std::vector<std::uint8_t> le_long3 = {0x12, 0x01, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0};
  const std::vector<std::uint8_t> le_width = {0x00, 0x01, 3, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  std::vector<std::uint8_t> offset_value =
      exif(false, {{0x12, 0x01, 3, 0, 3, 0, 0, 0, 30, 0, 0, 0}});
  offset_value.insert(offset_value.end(), {5, 0, 5, 0, 5, 0});  // three SHORTs at offset 30
  std::vector<std::uint8_t> cut = exif(false, {le_short6});
  cut.resize(16);
  const OrientationCase cases[] = {
      {"little-endian SHORT", exif(false, {le_short6}), 6},
      {"big-endian SHORT", exif(true, {be_short8}), 8},
      {"LONG", exif(false, {le_long3}), 3},
      {"after another tag", exif(false, {le_width, le_short6}), 6},
      {"values at an offset", offset_value, 5},
      {"no orientation tag", exif(false, {le_width}), 1},
      {"a value no orientation has", exif(false, {{0x12, 0x01, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0}}), 1},
      {"a type that is no number", exif(false, {{0x12, 0x01, 2, 0, 1, 0, 0, 0, 6, 0, 0, 0}}), 1},
      {"a count of none", exif(false, {{0x12, 0x01, 3, 0, 0, 0, 0, 0, 6, 0, 0, 0}}), 1},
      {"an offset past the end", exif(false, {{0x12, 0x01, 3, 0, 3, 0, 0, 0, 250, 0, 0, 0}}), 1},
      {"cut inside the directory", cut, 1},
      {"a directory past the end", {'I', 'I', 42, 0, 200, 0, 0, 0}, 1},
      {"no TIFF header", {'J', 'J', 42, 0, 8, 0, 0, 0, 0, 0}, 1},
      {"empty", {}, 1},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exif_orientation(c.tiff), c.orientation);
  }
  std::vector<std::uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
  const std::vector<std::uint8_t> tiff = exif(false, {le_short6});
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  EXPECT_EQ(exif_orientation_of_app1(app1), 6);
  app1[0] = 'X';
  EXPECT_EQ(exif_orientation_of_app1(app1), 1);
}

}  // namespace
}  // namespace vorline::prep
