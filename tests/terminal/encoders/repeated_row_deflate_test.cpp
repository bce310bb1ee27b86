#include "terminal/encoders/repeated_row_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vorline::terminal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Row contents that make the encoder match in different ways: noise (no matches), one
// value (matches as long as allowed), a pattern that repeats with a period just short of
// the row (matches nearly a row back, and across rows), noise enlarged four times across
// (a run for each pixel, as the presenters' rows are), and a dither of two values whose
// phase changes from row to row (patterns found again by their runs, rows above unlike).
enum class Fill { kNoise, kConstant, kNearRowPeriod, kEnlarged, kDither };

Bytes row_of(Fill fill, std::size_t length, int row) {
  Bytes bytes(length);
  std::mt19937 rng(static_cast<unsigned>(row) * 7919u + static_cast<unsigned>(length));
  for (std::size_t i = 0; i < length; ++i) {
    switch (fill) {
      case Fill::kNoise:
        bytes[i] = static_cast<std::uint8_t>(rng());
        break;
      case Fill::kConstant:
        bytes[i] = 0x5A;
        break;
      case Fill::kNearRowPeriod:
        bytes[i] =
            static_cast<std::uint8_t>((i % (length - 3)) * 31 + static_cast<std::size_t>(row % 3));
        break;
      case Fill::kEnlarged:
        if (i % 4 == 0) {
          bytes[i] = static_cast<std::uint8_t>(rng() % 8);
        } else {
          bytes[i] = bytes[i - 1];
        }
        break;
      case Fill::kDither:
        bytes[i] = ((i / 4 + static_cast<std::size_t>(row)) % 3 == 0 || i % 7 == 0) ? 0x10 : 0xF0;
        break;
    }
  }
  return bytes;
}

Bytes inflate_all(const Bytes& packed, std::size_t expected) {
  Bytes out(expected + 16);
  uLongf size = static_cast<uLongf>(out.size());
  const int rc = uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size()));
  EXPECT_EQ(rc, Z_OK);
  out.resize(size);
  return out;
}

struct Case {
  std::size_t row_bytes;
  int repeat;
  Fill fill;
  // The rows come `repeat` and `repeat - 1` times by turns, as a pattern of row heights
  // (4, 3, 4, 3, ...) gives them, rather than all `repeat` times.
  bool uneven = false;
};

std::string name_of(const Case& c) {
  static const char* const kFills[] = {"noise", "constant", "near_row_period", "enlarged",
                                       "dither"};
  return std::to_string(c.row_bytes) + "_bytes_x" + std::to_string(c.repeat) +
         (c.uneven ? "_uneven_" : "_") + kFills[static_cast<int>(c.fill)];
}

void PrintTo(const Case& c, std::ostream* os) { *os << name_of(c); }

class RepeatedRows : public testing::TestWithParam<Case> {};

// The stream is a valid zlib stream (checksum included) of every row `repeat` times.
TEST_P(RepeatedRows, InflateToEveryRowRepeated) {
  const Case c = GetParam();
  Bytes packed;
  Bytes expected;
  {
    RepeatedRowDeflate deflater(c.row_bytes, c.repeat, packed);
    for (int r = 0; r < 23; ++r) {
      const Bytes row = row_of(c.fill, c.row_bytes, r);
      const int times = c.uneven && r % 2 == 1 ? c.repeat - 1 : c.repeat;
      if (c.uneven) {
        deflater.add_row(row, times);
      } else {
        deflater.add_row(row);
      }
      for (int k = 0; k < times; ++k) expected.insert(expected.end(), row.begin(), row.end());
    }
    deflater.finish();
  }
  EXPECT_EQ(inflate_all(packed, expected.size()), expected);
}

// Row lengths at the window's edges (zlib's reach is the window less 262 bytes), the
// picture's rows at common scales, copies whose length leaves a remainder of one or two
// bytes after whole 258-byte matches (1806 = 7 x 258), rows shorter than a match, rows of
// the enlarged picture (1281 bytes: a filter byte and 320 pixels four times), and enough of
// them that the stream outgrows the 32 KiB a reference reaches and its blocks of tokens.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedRows,
    testing::Values(Case{251, 4, Fill::kNearRowPeriod}, Case{641, 3, Fill::kNoise},
                    Case{763, 3, Fill::kNearRowPeriod}, Case{1024, 2, Fill::kNoise},
                    Case{1786, 3, Fill::kNearRowPeriod}, Case{1787, 3, Fill::kNearRowPeriod},
                    Case{1807, 2, Fill::kConstant}, Case{1808, 2, Fill::kNoise},
                    Case{2048, 6, Fill::kNearRowPeriod}, Case{4800, 6, Fill::kNoise},
                    Case{4800, 6, Fill::kConstant}, Case{11520, 13, Fill::kNearRowPeriod},
                    Case{32768, 2, Fill::kNoise}, Case{960, 1, Fill::kNearRowPeriod},
                    Case{40000, 1, Fill::kNoise}, Case{961, 4, Fill::kNearRowPeriod, true},
                    Case{1024, 2, Fill::kNoise, true}, Case{4800, 6, Fill::kConstant, true},
                    Case{1, 5, Fill::kNoise}, Case{2, 4, Fill::kNoise, true},
                    Case{3, 3, Fill::kConstant}, Case{250, 4, Fill::kNearRowPeriod},
                    Case{1281, 5, Fill::kEnlarged, true}, Case{1281, 5, Fill::kDither, true},
                    Case{1281, 1, Fill::kDither}, Case{33000, 1, Fill::kEnlarged},
                    Case{32768, 3, Fill::kDither}),
    [](const auto& test_case) { return name_of(test_case.param); });

TEST(RepeatedRowDeflate, RefusesRowsACopyCannotReach) {
  Bytes packed;
  EXPECT_THROW(RepeatedRowDeflate(32769, 2, packed), std::invalid_argument);
  EXPECT_THROW(RepeatedRowDeflate(0, 1, packed), std::invalid_argument);
  RepeatedRowDeflate deflater(1024, 3, packed);
  EXPECT_THROW(deflater.add_row(Bytes(1024), 4), std::invalid_argument);
}

}  // namespace
}  // namespace vorline::terminal
