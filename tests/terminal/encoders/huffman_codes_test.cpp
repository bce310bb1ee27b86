#include "terminal/encoders/huffman_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorline::terminal {
namespace {

// Kraft's sum of the lengths, scaled by 2^15: exactly 2^15 when the codes fill the tree, as
// a decoder requires of deflate's codes.
std::uint64_t kraft(const std::vector<std::uint8_t>& lengths) {
  std::uint64_t sum = 0;
  for (const std::uint8_t l : lengths) {
    if (l > 0) {
      sum += std::uint64_t{1} << (15 - l);
    }
  }
  return sum;
}

struct LengthCase {
  std::string name;
  std::vector<std::uint32_t> counts;
  int max_length;
};

std::vector<std::uint32_t> fibonacci(int n) {
  std::vector<std::uint32_t> c = {1, 1};
  while (static_cast<int>(c.size()) < n) {
    c.push_back(c[c.size() - 1] + c[c.size() - 2]);
  }
  return c;
}

class HuffmanLengths : public testing::TestWithParam<LengthCase> {};

// Every symbol that occurs has a code, none is longer than the limit, the codes fill the
// tree, and a symbol that occurs more often never has the longer code.
TEST_P(HuffmanLengths, FillTheTreeWithinTheLimit) {
  const LengthCase& c = GetParam();
  const std::vector<std::uint8_t> lengths = huffman_lengths(c.counts, c.max_length);
  ASSERT_EQ(lengths.size(), c.counts.size());
  int coded = 0;
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    EXPECT_LE(lengths[s], c.max_length) << "symbol " << s;
    if (c.counts[s] > 0) {
      EXPECT_GT(lengths[s], 0) << "symbol " << s;
    }
    coded += lengths[s] > 0 ? 1 : 0;
    for (std::size_t t = 0; t < lengths.size(); ++t) {
      if (c.counts[s] > c.counts[t] && lengths[t] > 0) {
        EXPECT_LE(lengths[s], lengths[t]) << "symbols " << s << " and " << t;
      }
    }
  }
  EXPECT_GE(coded, 2);
  EXPECT_EQ(kraft(lengths), std::uint64_t{1} << 15);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HuffmanLengths,
    testing::Values(LengthCase{"nothing_occurs", std::vector<std::uint32_t>(30, 0), 15},
                    LengthCase{"one_symbol", {0, 0, 7, 0}, 15},
                    LengthCase{"two_symbols", {5, 0, 0, 9}, 15},
                    LengthCase{"equal_counts", std::vector<std::uint32_t>(286, 3), 15},
                    // Fibonacci counts make the deepest tree: 30 symbols want 29 bits.
                    LengthCase{"fibonacci_limited_to_15", fibonacci(30), 15},
                    LengthCase{"code_length_codes_limited_to_7", fibonacci(19), 7},
                    LengthCase{"skewed_with_gaps", {1000000, 0, 1, 1, 0, 2, 3, 0, 50000, 1}, 15}),
    [](const auto& test_case) { return test_case.param.name; });

// The example of RFC 1951, 3.2.2: lengths (3, 3, 3, 3, 3, 2, 4, 4) give the codes 010, 011,
// 100, 101, 110, 00, 1110, 1111, sent first bit first (here: reversed).
TEST(HuffmanCodes, AreCanonicalAndReversed) {
  const std::vector<std::uint8_t> lengths = {3, 3, 3, 3, 3, 2, 4, 4, 0};
  const std::vector<std::uint16_t> expected = {0b010, 0b110,  0b001,  0b101, 0b011,
                                               0b00,  0b0111, 0b1111, 0};
  EXPECT_EQ(huffman_codes(lengths), expected);
}

}  // namespace
}  // namespace vorline::terminal
