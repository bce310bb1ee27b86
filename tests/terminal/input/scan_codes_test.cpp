/*
 * Checks scan_code_for, which takes a character or a key constant and returns a PC make code.
 * Printable characters are checked by keyboard row, the other keys against a table, and keys
 * without a code must return 0.
 */
#include "terminal/input/scan_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace vorline::terminal {
namespace {

// The US layout row by row: every character, shifted and not, gives its key's make code.
TEST(ScanCodes, PrintableAsciiFollowsTheUsLayout) {
  struct Row {
    const char* plain;
    const char* shifted;
    // Codes rise by one along a row, so 'e', at index 2 of the row starting at 16, expects 18.
    int first_code;
  };
  const Row rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 2},
      {"qwertyuiop[]", "QWERTYUIOP{}", 16},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
      {"zxcvbnm,./", "ZXCVBNM<>?", 44},
  };
  for (const Row& r : rows) {
    const std::string plain = r.plain;
    const std::string shifted = r.shifted;
    // The loop indexes both strings by the length of plain, so a mismatch has to stop the test
    // here.
    ASSERT_EQ(plain.size(), shifted.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const int code = r.first_code + static_cast<int>(i);
      EXPECT_EQ(scan_code_for(static_cast<unsigned char>(plain[i])), code) << plain[i];
      EXPECT_EQ(scan_code_for(static_cast<unsigned char>(shifted[i])), code) << shifted[i];
    }
  }
  // Backslash falls outside the runs above: the third row ends at 41 and the fourth starts at 44.
  EXPECT_EQ(scan_code_for('\\'), 43);
  EXPECT_EQ(scan_code_for('|'), 43);
  EXPECT_EQ(scan_code_for(' '), 57);
}

TEST(ScanCodes, FunctionalKeysAndTheKeypad) {
  struct Case {
    std::uint32_t key;
    int code;
  };
  // Several keys may share a code: kUp, kKpUp and keypad digit 8 (kKp0 + 8) all give 72. The
  // function keys are not one run: kF1 + 9 gives 68, but kF1 + 10 jumps to 87, since 69 and 70
  // belong to Num Lock and Scroll Lock.
  const Case cases[] = {
      {key::kEscape, 1},        {key::kBackspace, 14},  {key::kTab, 15},
      {key::kEnter, 28},        {key::kKpEnter, 28},    {key::kSpace, 57},
      {key::kUp, 72},           {key::kKpUp, 72},       {key::kKp0 + 8, 72},
      {key::kLeft, 75},         {key::kKpLeft, 75},     {key::kKp0 + 4, 75},
      {key::kRight, 77},        {key::kKpRight, 77},    {key::kKp0 + 6, 77},
      {key::kDown, 80},         {key::kKpDown, 80},     {key::kKp0 + 2, 80},
      {key::kHome, 71},         {key::kKpHome, 71},     {key::kEnd, 79},
      {key::kPageUp, 73},       {key::kPageDown, 81},   {key::kInsert, 82},
      {key::kDelete, 83},       {key::kKpBegin, 76},    {key::kKpMultiply, 55},
      {key::kKpSubtract, 74},   {key::kKpAdd, 78},      {key::kKpDivide, 53},
      {key::kKp0, 82},          {key::kKpDecimal, 83},  {key::kF1, 59},
      {key::kF1 + 9, 68},       {key::kF1 + 10, 87},    {key::kF12, 88},
      {key::kLeftShift, 42},    {key::kRightShift, 54}, {key::kLeftControl, 29},
      {key::kRightControl, 29}, {key::kLeftAlt, 56},    {key::kCapsLock, 58},
      {key::kNumLock, 69},      {key::kScrollLock, 70},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan_code_for(c.key), c.code) << c.key;
  }
}

TEST(ScanCodes, KeysThePcDidNotHaveGiveNothing) {
  // The lowest code expected in the tests above is 1, so 0 can stand for no key. 0x7Fu + 1 is the
  // first value past ASCII.
  for (const std::uint32_t k : {0u, 0x7Fu + 1, 0xE9u, 0x20ACu, key::kF1 + 12, key::kKpEqual}) {
    EXPECT_EQ(scan_code_for(k), 0) << k;
  }
}

}  // namespace
}  // namespace vorline::terminal
