// Drawing PCX pictures onto the graphics screen: where they land, what the decoder makes of
// the data, the palette block, and what the file side does with files that are not pictures.

#include "kit/pcx.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kit/detail/pcx_decoder.h"
#include "kit/pcx_show_cache.h"
#include "kit/pcx_writer.h"
#include "kit/screen.h"

namespace vorline::kit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The colour every pixel has before a picture is drawn, so that a pixel the picture did not
// touch can be told from one it set to 0.
constexpr std::uint8_t kBackground = 99;

Screen background_screen() {
  Screen screen;
  screen.set_mode(kGraphicsMode);
  const std::vector<std::uint8_t> row(kScreenWidth, kBackground);
  for (int y = 0; y < kScreenHeight; ++y) {
    screen.put_row(0, y, row);
  }
  return screen;
}

struct HeaderFields {
  std::uint16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::uint16_t bytes_per_line = 0;
  std::uint8_t planes = 1;
  std::uint8_t version = 5;
};

Bytes raw_pcx(const HeaderFields& f, const Bytes& data) {
  Bytes out(kPcxHeaderSize, 0);
  auto word = [&](std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  out[0] = 10;
  out[1] = f.version;
  out[2] = 1;
  out[3] = 8;
  word(4, f.x_min);
  word(6, f.y_min);
  word(8, f.x_max);
  word(10, f.y_max);
  out[65] = f.planes;
  word(66, f.bytes_per_line);
  // GCC 12 at -O2 sees a copy past the header's 128 bytes here (-Warray-bounds, and
  // -Wstringop-overread once that is off): false positives, the vector grows by data.size()
  // before it copies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
  out.insert(out.end(), data.begin(), data.end());
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  return out;
}

// `count` literal bytes first, first + 1, ... (all below 192, so each stands for itself).
Bytes literals(int first, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<std::uint8_t>(first + i));
  }
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

struct Probe {
  int x, y;
  int value;
};

// Index of pixel (x, y) in a row-by-row array `width` wide.
std::size_t cell(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

// Every probe holds its value and every other pixel still has the background.
void expect_screen(const Screen& screen, const std::vector<Probe>& probes) {
  std::vector<int> expected(cell(0, kScreenHeight, kScreenWidth), kBackground);
  for (const Probe& p : probes) {
    expected[cell(p.x, p.y, kScreenWidth)] = p.value;
  }
  int wrong = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int want = expected[cell(x, y, kScreenWidth)];
      if (screen.get_pixel(x, y) != want && ++wrong <= 8) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << screen.get_pixel(x, y)
                      << ", expected " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Probes for `values` along row y from column x.
std::vector<Probe> row_of(int x, int y, const Bytes& values) {
  std::vector<Probe> out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    out.push_back({x + static_cast<int>(i), y, values[i]});
  }
  return out;
}

std::vector<Probe> join(std::initializer_list<std::vector<Probe>> parts) {
  std::vector<Probe> out;
  for (const auto& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

struct GeometryCase {
  const char* name;
  Bytes file;
  std::vector<Probe> drawn;
};

std::vector<GeometryCase> geometry_cases() {
  return {
      {"top_left_corner", raw_pcx({0, 0, 3, 1, 4}, literals(1, 8)),
       join({row_of(0, 0, {1, 2, 3, 4}), row_of(0, 1, {5, 6, 7, 8})})},
      {"xmin_2_drawn_from_column_0", raw_pcx({2, 0, 5, 0, 4}, literals(1, 4)),
       row_of(0, 0, {1, 2, 3, 4})},
      {"xmin_6_drawn_from_column_4_on_row_ymin", raw_pcx({6, 3, 9, 3, 4}, literals(1, 4)),
       row_of(4, 3, {1, 2, 3, 4})},
      // Width 5 in a scan line of 8: columns 5, 6 and 7 get the line's next bytes.
      {"three_columns_right_of_the_picture", raw_pcx({0, 0, 4, 1, 8}, literals(1, 16)),
       join({row_of(0, 0, literals(1, 8)), row_of(0, 1, literals(9, 8))})},
      // Width 5 in a scan line of 6: only column 5 gets a byte, never one of the next line.
      {"extra_columns_stop_at_the_scan_line", raw_pcx({0, 0, 4, 1, 6}, literals(1, 12)),
       join({row_of(0, 0, literals(1, 6)), row_of(0, 1, literals(7, 6))})},
      // Width 1 from Xmin 318: 320 - 318 = 2 columns may show, from column 316; the
      // group of four fills 316 ... 319.
      {"extra_columns_at_the_right_edge", raw_pcx({318, 0, 318, 0, 6}, literals(1, 6)),
       row_of(316, 0, {1, 2, 3, 4})},
      {"clipped_at_the_right_edge", raw_pcx({312, 0, 335, 0, 24}, literals(1, 24)),
       row_of(312, 0, literals(1, 8))},
      {"clipped_at_the_bottom_edge", raw_pcx({0, 198, 3, 201, 4}, literals(1, 16)),
       join({row_of(0, 198, {1, 2, 3, 4}), row_of(0, 199, {5, 6, 7, 8})})},
      {"starts_past_the_right_edge", raw_pcx({320, 0, 323, 0, 4}, literals(1, 4)), {}},
      {"starts_past_the_bottom_edge", raw_pcx({0, 200, 3, 200, 4}, literals(1, 4)), {}},
      {"columns_backwards", raw_pcx({8, 0, 7, 0, 4}, literals(1, 4)), {}},
      {"rows_backwards", raw_pcx({0, 5, 3, 4, 4}, literals(1, 4)), {}},
      // Eight 7s fill the first scan line and run on into the second.
      {"run_crosses_a_scan_line", raw_pcx({0, 0, 3, 1, 4}, {0xC8, 7}),
       join({row_of(0, 0, {7, 7, 7, 7}), row_of(0, 1, {7, 7, 7, 7})})},
      {"run_crosses_two_scan_lines", raw_pcx({0, 0, 3, 2, 4}, {1, 0xCA, 200, 2}),
       join({row_of(0, 0, {1, 200, 200, 200}), row_of(0, 1, {200, 200, 200, 200}),
             row_of(0, 2, {200, 200, 200, 2})})},
      // A count of 0 repeats nothing; its value byte is consumed all the same.
      {"count_0", raw_pcx({0, 0, 3, 0, 4}, {0xC0, 55, 1, 2, 0xC0, 0xC3, 3, 4}),
       row_of(0, 0, {1, 2, 3, 4})},
      {"value_bytes_above_191", raw_pcx({0, 0, 3, 0, 4}, {0xC1, 192, 0xC1, 255, 0xC2, 0xC0}),
       row_of(0, 0, {192, 255, 0xC0, 0xC0})},
      // Three planes of 4 bytes: a scan line is 12 bytes, of which the first 4 are shown.
      {"scan_line_is_planes_times_bytes_per_line",
       raw_pcx({0, 0, 3, 1, 4, 3}, concat({literals(1, 4), {0xC8, 0}, literals(11, 4), {0xC8, 0}})),
       join({row_of(0, 0, {1, 2, 3, 4}), row_of(0, 1, {11, 12, 13, 14})})},
      // Past the screen's 320 columns the literals are passed over several at a time; a
      // count among them, and a run from there into the next line, keep the lines in step.
      {"literals_and_runs_past_the_screen",
       raw_pcx({0, 0, 343, 3, 344}, concat({Bytes(320, 7),
                                            literals(1, 5),
                                            {0xC3, 9},
                                            literals(1, 16),  //
                                            Bytes(320, 8),
                                            literals(1, 24),  //
                                            Bytes(320, 5),
                                            literals(1, 18),
                                            {0xCA, 4},  //
                                            Bytes(316, 6),
                                            literals(1, 24)})),
       join({row_of(0, 0, Bytes(320, 7)), row_of(0, 1, Bytes(320, 8)), row_of(0, 2, Bytes(320, 5)),
             row_of(0, 3, concat({Bytes(4, 4), Bytes(316, 6)}))})},
      // A run that starts in the shown part and ends in the skipped part of the same line.
      {"run_into_the_skipped_part",
       raw_pcx({0, 0, 1, 1, 70}, {0xFF, 5, 0xC7, 6, 1, 2, 0xFF, 3, 0xC5, 3}),
       join({row_of(0, 0, {5, 5, 5, 5}), row_of(0, 1, {1, 2, 3, 3})})},
  };
}

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class PcxGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(PcxGeometry, DrawsWhereTheHeaderSays) {
  Screen screen = background_screen();
  EXPECT_EQ(draw_pcx(GetParam().file, screen), PcxDraw::kDrawn);
  expect_screen(screen, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(Cases, PcxGeometry, testing::ValuesIn(geometry_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(PcxDraw, NoValidHeaderDrawsNothing) {
  const Bytes good = raw_pcx({0, 0, 3, 0, 4}, literals(1, 4));
  Bytes wrong_maker = good;
  wrong_maker[0] = 11;
  const std::vector<Bytes> files = {{}, {10}, Bytes(good.begin(), good.begin() + 127), wrong_maker};
  for (const Bytes& file : files) {
    Screen screen = background_screen();
    EXPECT_EQ(draw_pcx(file, screen), PcxDraw::kNoValidHeader) << file.size() << " bytes";
    expect_screen(screen, {});
  }
}

TEST(PcxHeaderStatus, OnlyTheFirstByteCounts) {
  EXPECT_EQ(pcx_header_status({}), PcxCheck::kNotPicture);
  EXPECT_EQ(pcx_header_status(Bytes{0}), PcxCheck::kNotPicture);
  EXPECT_EQ(pcx_header_status(Bytes{11, 5, 1, 8}), PcxCheck::kNotPicture);
  EXPECT_EQ(pcx_header_status(Bytes{10}), PcxCheck::kPasses);
  EXPECT_EQ(pcx_header_status(Bytes{10, 0, 0, 0, 255}), PcxCheck::kPasses);
}

Bytes random_indices(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> runs(1, 80);
  std::uniform_int_distribution<int> value(0, 255);
  Bytes out;
  // Runs of random length as well as noise, so that both literal bytes and counts occur.
  while (out.size() < n) {
    const auto v = static_cast<std::uint8_t>(value(rng));
    const int len = (value(rng) & 1) ? 1 : runs(rng);
    for (int i = 0; i < len && out.size() < n; ++i) {
      out.push_back(v);
    }
  }
  return out;
}

PcxPicture picture_of(int w, int h, unsigned seed, std::uint16_t x_min = 0,
                      std::uint16_t y_min = 0) {
  PcxPicture p;
  p.width = w;
  p.height = h;
  p.x_min = x_min;
  p.y_min = y_min;
  p.indices = random_indices(cell(0, h, w), seed);
  return p;
}

TEST(PcxDraw, PixelsReadBackAsTheFilesBytes) {
  struct Case {
    int w, h;
    std::uint16_t x_min, y_min;
  };
  for (const Case c : {Case{320, 200, 0, 0}, Case{37, 11, 8, 5}, Case{100, 250, 200, 100}}) {
    const PcxPicture picture = picture_of(c.w, c.h, 7, c.x_min, c.y_min);
    Screen screen = background_screen();
    ASSERT_EQ(draw_pcx(encode_pcx(picture), screen), PcxDraw::kDrawn);
    const int shown_w = std::min(c.w, kScreenWidth - c.x_min);
    const int shown_h = std::min(c.h, kScreenHeight - c.y_min);
    for (int y = 0; y < shown_h; ++y) {
      for (int x = 0; x < shown_w; ++x) {
        ASSERT_EQ(screen.get_pixel(c.x_min + x, c.y_min + y), picture.indices[cell(x, y, c.w)])
            << c.w << "x" << c.h << " at " << x << ", " << y;
      }
    }
  }
}

TEST(PcxDecoder, ChunkSizeDoesNotMatter) {
  // Chunks of every small size put count bytes and their values in different chunks; the
  // wider picture has lines that go on past the screen.
  for (const int width : {61, 1001}) {
    SCOPED_TRACE(width);
    const Bytes file = encode_pcx(picture_of(width, 40, 3));
    Screen whole = background_screen();
    ASSERT_EQ(draw_pcx(file, whole), PcxDraw::kDrawn);
    const auto header = std::span<const std::uint8_t>(file).first<kPcxHeaderSize>();
    const auto data = std::span<const std::uint8_t>(file).subspan(kPcxHeaderSize);
    for (std::size_t chunk : {1u, 2u, 3u, 7u, 64u, 1000u}) {
      Screen screen = background_screen();
      PcxRowDecoder decoder(pcx_layout(header), screen);
      for (std::size_t at = 0; at < data.size() && !decoder.done(); at += chunk) {
        decoder.feed(data.subspan(at, std::min(chunk, data.size() - at)));
      }
      decoder.finish();
      EXPECT_TRUE(
          std::equal(screen.pixels().begin(), screen.pixels().end(), whole.pixels().begin()))
          << "chunks of " << chunk;
    }
  }
}

TEST(PcxDecoder, StopsWantingDataAfterTheLastShownRow) {
  const Bytes file = encode_pcx(picture_of(2000, 1500, 5));
  const auto header = std::span<const std::uint8_t>(file).first<kPcxHeaderSize>();
  const auto data = std::span<const std::uint8_t>(file).subspan(kPcxHeaderSize);
  Screen screen = background_screen();
  PcxRowDecoder decoder(pcx_layout(header), screen);
  std::size_t fed = 0;
  constexpr std::size_t kChunk = 4096;
  while (fed < data.size() && !decoder.done()) {
    const std::size_t n = std::min(kChunk, data.size() - fed);
    decoder.feed(data.subspan(fed, n));
    fed += n;
  }
  EXPECT_TRUE(decoder.done());
  // 200 of 1500 rows, plus at most one chunk.
  EXPECT_LE(fed, data.size() * 200 / 1500 + kChunk);
}

struct PaletteCase {
  const char* name;
  std::uint8_t version;
  bool block;
  std::uint8_t marker;
  bool loaded;
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class PcxPalette : public testing::TestWithParam<PaletteCase> {};

TEST_P(PcxPalette, LoadedOnlyFromVersion5WithTheMarker) {
  const PaletteCase& c = GetParam();
  Bytes file = raw_pcx({0, 0, 3, 0, 4, 1, c.version}, literals(1, 4));
  if (c.block) {
    file.push_back(c.marker);
    for (int i = 0; i < 256; ++i) {
      file.push_back(static_cast<std::uint8_t>(255 - i));
      file.push_back(static_cast<std::uint8_t>(i));
      file.push_back(static_cast<std::uint8_t>(i / 2 + 3));
    }
  }
  Screen screen = background_screen();
  ASSERT_EQ(draw_pcx(file, screen), PcxDraw::kDrawn);
  expect_screen(screen, row_of(0, 0, {1, 2, 3, 4}));
  if (!c.loaded) {
    EXPECT_EQ(screen.palette(), default_palette());
    return;
  }
  for (int i = 0; i < 256; ++i) {
    const Rgb6 want{static_cast<std::uint8_t>((255 - i) / 4), static_cast<std::uint8_t>(i / 4),
                    static_cast<std::uint8_t>((i / 2 + 3) / 4)};
    ASSERT_EQ(screen.palette()[static_cast<std::size_t>(i)], want) << "colour " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PcxPalette,
                         testing::Values(PaletteCase{"version_5_with_marker", 5, true, 12, true},
                                         PaletteCase{"version_6_with_marker", 6, true, 12, true},
                                         PaletteCase{"version_4_with_marker", 4, true, 12, false},
                                         PaletteCase{"version_0_with_marker", 0, true, 12, false},
                                         PaletteCase{"version_5_wrong_marker", 5, true, 13, false},
                                         PaletteCase{"version_5_without_block", 5, false, 0,
                                                     false}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(PcxPalette, LoadedEvenWhenThePictureIsOffTheScreen) {
  PcxPicture p = picture_of(4, 1, 1, 400, 0);
  p.palette = grey_palette();
  Screen screen = background_screen();
  ASSERT_EQ(draw_pcx(encode_pcx(p), screen), PcxDraw::kDrawn);
  expect_screen(screen, {});
  EXPECT_EQ(screen.palette()[200], (Rgb6{50, 50, 50}));
}

TEST(PcxRoundTrip, EncodedPictureDrawsAsItWasWithItsPalette) {
  for (const int width : {1, 2, 3, 5, 64, 319, 320}) {
    PcxPicture p = picture_of(width, 9, static_cast<unsigned>(width), 4, 190);
    p.palette = grey_palette();
    Screen screen = background_screen();
    ASSERT_EQ(draw_pcx(encode_pcx(p), screen), PcxDraw::kDrawn);
    for (int y = 0; y < 9 && 190 + y < kScreenHeight; ++y) {
      for (int x = 0; x < width && 4 + x < kScreenWidth; ++x) {
        ASSERT_EQ(screen.get_pixel(4 + x, 190 + y), p.indices[cell(x, y, width)])
            << "width " << width << " at " << x << ", " << y;
      }
    }
    EXPECT_EQ(screen.palette()[255], (Rgb6{63, 63, 63}));
    EXPECT_EQ(screen.palette()[64], (Rgb6{16, 16, 16}));
  }
}

// A fresh directory under the test temp dir, removed afterwards.
class PcxFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "vorline_pcx_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const Bytes& bytes) const {
    std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(PcxFiles, CheckStatus) {
  const Bytes picture = encode_pcx(picture_of(8, 8, 2));
  std::filesystem::create_directory(dir_ / "a_directory");
  struct Case {
    std::string path;
    PcxCheck status;
  };
  const std::vector<Case> cases = {
      {path("missing.pcx"), PcxCheck::kCannotOpen},
      {write("empty.pcx", {}), PcxCheck::kNotPicture},
      {write("not_ten.pcx", {11, 5, 1, 8}), PcxCheck::kNotPicture},
      {write("zero.pcx", Bytes(128, 0)), PcxCheck::kNotPicture},
      {write("just_ten.pcx", {10}), PcxCheck::kPasses},
      {write("short.pcx", Bytes(40, 10)), PcxCheck::kPasses},
      {path("a_directory"), PcxCheck::kNotPicture},
      {write("picture.pcx", picture), PcxCheck::kPasses},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, kPcxHeaderSize> header{};
    EXPECT_EQ(check_pcx_file(c.path, header), c.status) << c.path;
  }
  std::array<std::uint8_t, kPcxHeaderSize> header{};
  ASSERT_EQ(check_pcx_file(path("picture.pcx"), header), PcxCheck::kPasses);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), picture.begin()));
}

TEST_F(PcxFiles, ShowStatusForFilesThatAreNotPictures) {
  std::filesystem::create_directory(dir_ / "a_directory");
  struct Case {
    std::string path;
    PcxDraw status;
  };
  const std::vector<Case> cases = {
      {path("missing.pcx"), PcxDraw::kCannotOpen},
      {path("a_directory"), PcxDraw::kNoValidHeader},
      {write("empty.pcx", {}), PcxDraw::kNoValidHeader},
      {write("just_ten.pcx", {10}), PcxDraw::kNoValidHeader},
      {write("header_127.pcx", Bytes(127, 10)), PcxDraw::kNoValidHeader},
      {write("valid.pcx", raw_pcx({0, 0, 3, 0, 4}, literals(1, 4))), PcxDraw::kDrawn},
  };
  for (const Case& c : cases) {
    Screen screen = background_screen();
    EXPECT_EQ(show_pcx_file(c.path, screen), c.status) << c.path;
    if (c.status != PcxDraw::kDrawn) {
      expect_screen(screen, {});
    }
  }
}

TEST_F(PcxFiles, ShowDrawsWhatDrawDraws) {
  // Small and large pictures, with and without a palette: the file side reads the palette
  // from the end and the data in chunks, and must agree with decoding the whole file.
  struct Case {
    int w, h;
    std::uint16_t x_min, y_min;
    bool palette;
  };
  for (const Case c : {Case{320, 200, 0, 0, true}, Case{2000, 1500, 0, 0, true},
                       Case{700, 400, 12, 30, false}, Case{3, 3, 317, 197, true}}) {
    PcxPicture p = picture_of(c.w, c.h, 11, c.x_min, c.y_min);
    if (c.palette) {
      p.palette = grey_palette();
      (*p.palette)[0] = Rgb8{255, 0, 128};
    }
    const Bytes file = encode_pcx(p);
    const std::string where = write("picture.pcx", file);
    Screen from_memory = background_screen();
    Screen from_file = background_screen();
    ASSERT_EQ(draw_pcx(file, from_memory), PcxDraw::kDrawn);
    ASSERT_EQ(show_pcx_file(where, from_file), PcxDraw::kDrawn);
    EXPECT_TRUE(std::equal(from_file.pixels().begin(), from_file.pixels().end(),
                           from_memory.pixels().begin()))
        << c.w << "x" << c.h;
    EXPECT_EQ(from_file.palette(), from_memory.palette()) << c.w << "x" << c.h;
    EXPECT_EQ(from_file.palette()[0] == (Rgb6{63, 0, 32}), c.palette);
  }
}

// A show that keeps the decoded picture must still draw what the file holds now: whatever
// happened to the file between two shows, the second draws as decoding the file afresh does.
TEST_F(PcxFiles, AKeptPictureServesOnlyTheUnchangedFile) {
  // Indices below 192 with no two neighbours equal are stored byte for byte, so both
  // pictures make files of the same size.
  const auto literal_picture = [](int seed) {
    PcxPicture p;
    p.width = 400;
    p.height = 260;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        p.indices.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + seed) % 192));
      }
    }
    p.palette = grey_palette();
    return p;
  };
  const PcxPicture first = literal_picture(0);
  PcxPicture second = literal_picture(5);
  (*second.palette)[7] = Rgb8{255, 0, 0};
  const Bytes first_file = encode_pcx(first);
  const Bytes second_file = encode_pcx(second);
  ASSERT_EQ(first_file.size(), second_file.size());
  const Bytes truncated(first_file.begin(), first_file.begin() + 3000);
  const Bytes no_palette(first_file.begin(), first_file.end() - 769);

  // Overwrites the file in place and sets its modification time back, as a copy that keeps
  // times does: only the status-change time tells the content changed.
  const auto rewrite_keeping_mtime = [&](const std::string& where, const Bytes& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(where.c_str(), &before), 0);
    std::fstream f(where, std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    f.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, where.c_str(), times, 0), 0);
  };
  struct Case {
    const char* name;
    Bytes before;
    std::function<void(const std::string&)> change;
    Bytes after;  // what the file holds at the second show
  };
  const std::vector<Case> cases = {
      {"unchanged", first_file, [](const std::string&) {}, first_file},
      {"rewritten in place, same size and mtime", first_file,
       [&](const std::string& where) { rewrite_keeping_mtime(where, second_file); }, second_file},
      {"replaced by rename", first_file,
       [&](const std::string& where) {
         std::filesystem::rename(write("other.pcx", second_file), where);
       },
       second_file},
      {"truncated, then written whole", truncated,
       [&](const std::string&) { write("picture.pcx", first_file); }, first_file},
      {"palette dropped", first_file, [&](const std::string&) { write("picture.pcx", no_palette); },
       no_palette},
  };
  for (const Case& c : cases) {
    const std::string where = write("picture.pcx", c.before);
    PcxShowCache cache;
    Screen shown = background_screen();
    ASSERT_EQ(show_pcx_file(where, shown, cache), PcxDraw::kDrawn) << c.name;
    c.change(where);
    Screen again = background_screen();
    Screen afresh = background_screen();
    ASSERT_EQ(show_pcx_file(where, again, cache), PcxDraw::kDrawn) << c.name;
    ASSERT_EQ(draw_pcx(c.after, afresh), PcxDraw::kDrawn) << c.name;
    EXPECT_TRUE(std::equal(again.pixels().begin(), again.pixels().end(), afresh.pixels().begin()))
        << c.name;
    EXPECT_EQ(again.palette(), afresh.palette()) << c.name;
  }
}

// The malformed files kept in tests/fixtures/pcx: none may crash or draw outside what it
// describes, in memory or from the file.
struct FixtureCase {
  const char* file;
  PcxDraw draw_status;
  std::vector<Probe> drawn;
};

std::vector<FixtureCase> fixture_cases() {
  return {
      {"bytes_per_line_0.pcx", PcxDraw::kDrawn, {}},
      {"bytes_per_line_65535.pcx", PcxDraw::kDrawn, row_of(0, 0, {1, 2, 3, 4})},
      {"planes_255.pcx", PcxDraw::kDrawn,
       join({row_of(0, 0, {1, 2, 3, 4}), row_of(0, 1, {9, 10, 11, 12})})},
      {"bounds_past_screen.pcx", PcxDraw::kDrawn,
       join({row_of(316, 196, {1, 2, 3, 4}), row_of(316, 197, {11, 12, 13, 14}),
             row_of(316, 198, {21, 22, 23, 24}), row_of(316, 199, {31, 32, 33, 34})})},
      {"starts_off_screen.pcx", PcxDraw::kDrawn, {}},
      {"bounds_backwards.pcx", PcxDraw::kDrawn, {}},
      {"rows_backwards.pcx", PcxDraw::kDrawn, {}},
      {"bounds_65535.pcx", PcxDraw::kDrawn, {}},
      {"truncated_data.pcx", PcxDraw::kDrawn,
       join({row_of(0, 0, literals(1, 8)), row_of(0, 1, {1, 2, 3, 4})})},
      {"count_byte_at_end.pcx", PcxDraw::kDrawn, row_of(0, 0, {1, 2})},
      {"header_only.pcx", PcxDraw::kDrawn, {}},
      {"short_header.pcx", PcxDraw::kNoValidHeader, {}},
  };
}

Bytes read_fixture(const std::string& name) {
  std::ifstream in(std::string(VORLINE_FIXTURES) + "/pcx/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class PcxMalformed : public testing::TestWithParam<FixtureCase> {};

TEST_P(PcxMalformed, DrawsOnlyWhatItHolds) {
  const FixtureCase& c = GetParam();
  const std::string path = std::string(VORLINE_FIXTURES) + "/pcx/" + c.file;
  const Bytes file = read_fixture(c.file);
  ASSERT_FALSE(file.empty()) << path;

  Screen from_memory = background_screen();
  EXPECT_EQ(draw_pcx(file, from_memory), c.draw_status);
  expect_screen(from_memory, c.drawn);

  Screen from_file = background_screen();
  EXPECT_EQ(show_pcx_file(path, from_file), c.draw_status);
  expect_screen(from_file, c.drawn);

  std::array<std::uint8_t, kPcxHeaderSize> header{};
  EXPECT_EQ(check_pcx_file(path, header), PcxCheck::kPasses);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PcxMalformed, testing::ValuesIn(fixture_cases()),
                         [](const auto& test_case) {
                           std::string name = test_case.param.file;
                           return name.substr(0, name.find('.'));
                         });

// Every file in the fixture folder, including those the fuzzer found, is drawn without a
// fault in both ways, and both ways agree.
TEST(PcxMalformed, EveryKeptFileDrawsTheSameFromMemoryAndFile) {
  int seen = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(VORLINE_FIXTURES) + "/pcx")) {
    if (entry.path().extension() == ".py" || entry.path().extension() == ".md") {
      continue;
    }
    ++seen;
    const std::string path = entry.path().string();
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Screen from_memory = background_screen();
    Screen from_file = background_screen();
    EXPECT_EQ(draw_pcx(file, from_memory), show_pcx_file(path, from_file)) << path;
    EXPECT_TRUE(std::equal(from_file.pixels().begin(), from_file.pixels().end(),
                           from_memory.pixels().begin()))
        << path;
    EXPECT_EQ(from_file.palette(), from_memory.palette()) << path;
  }
  EXPECT_GE(seen, static_cast<int>(fixture_cases().size()));
}

}  // namespace
}  // namespace vorline::kit
