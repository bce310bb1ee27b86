// Text mode's A: the detail and ramp rotation whose characters suit the grabbed box, chosen
// from the bands' greys and pixel counts, applied as the arrow keys would, and taken back by
// a second A.

#include "converter/character_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/ink_coverage.h"
#include "converter/program_state.h"
#include "kit/keyboard.h"
#include "kit/pcx_writer.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;

// The characters detail `detail` and `rotation` presses of Right print the four bands as.
std::string band_characters(std::int16_t detail, int rotation, bool reversed) {
  const CharRamp ramp = rotated_ramp(rotation);
  std::string chars;
  for (int b = 0; b < 4; ++b) {
    const int level = b * detail;
    chars.push_back(ramp[static_cast<std::size_t>(reversed ? 31 - level : level)]);
  }
  return chars;
}

// How bright a cell of the character is, light on dark: the share of it the glyph inks,
// scaled so that the inkiest characters are near white.
double looks(char c) { return ink_of(c).value_or(0.0) * 3.0; }

// A box whose bands are exactly as bright as the characters of `chars` look (reversed: as
// dark), with `counts` pixels each.
BoxTones tones_of(const std::string& chars, std::array<int, 4> counts, bool reversed) {
  BoxTones tones;
  for (std::size_t b = 0; b < 4; ++b) {
    const double grey = reversed ? 1.0 - looks(chars[b]) : looks(chars[b]);
    tones.count[b] = counts[b];
    tones.grey_sum[b] = grey * counts[b];
  }
  return tones;
}

TEST(CharacterFit, RampRotationsRoundTripAndTakeTheShorterWay) {
  EXPECT_EQ(rotated_ramp(0), initial_ramp());
  for (int r = -31; r <= 62; ++r) {
    EXPECT_EQ(ramp_rotation(rotated_ramp(r)), ((r % 31) + 31) % 31) << r;
  }
  CharRamp right_once = initial_ramp();
  std::rotate(right_once.begin() + 1, right_once.end() - 1, right_once.end());
  EXPECT_EQ(rotated_ramp(1), right_once);
  CharRamp odd = initial_ramp();
  std::swap(odd[1], odd[2]);
  EXPECT_FALSE(ramp_rotation(odd));

  struct Case {
    int from, to, presses;
  };
  for (const Case c : {Case{0, 0, 0}, Case{0, 4, 4}, Case{4, 0, -4}, Case{0, 15, 15},
                       Case{0, 16, -15}, Case{30, 1, 2}, Case{1, 30, -2}}) {
    EXPECT_EQ(rotation_presses(c.from, c.to), c.presses) << c.from << " -> " << c.to;
  }
}

TEST(CharacterFit, ReversedLevelsAreToldFromGrabbedOnes) {
  struct Case {
    std::int16_t detail;
    std::int8_t level;
    bool reversed;
  };
  for (const Case c :
       {Case{8, 0, false}, Case{8, 24, false}, Case{8, 31, true}, Case{8, 7, true},
        Case{1, 3, false}, Case{1, 28, true}, Case{6, 18, false}, Case{6, 13, true}}) {
    ProgramState state;
    state.detail = c.detail;
    state.levels.fill(c.level);
    EXPECT_EQ(levels_reversed(state), c.reversed) << c.detail << " " << int{c.level};
  }
}

struct PickCase {
  const char* name;
  std::int16_t detail;
  int rotation;
  bool reversed;
  std::array<int, 4> counts;
};

class PicksTheMatchingCharacters : public ::testing::TestWithParam<PickCase> {};

TEST_P(PicksTheMatchingCharacters, ForTonesAsBrightAsThem) {
  const PickCase& c = GetParam();
  const std::string chars = band_characters(c.detail, c.rotation, c.reversed);
  const BoxTones tones = tones_of(chars, c.counts, c.reversed);
  const CharacterChoice choice = best_characters(tones, c.reversed, CharacterChoice{});
  EXPECT_EQ(band_characters(choice.detail, choice.rotation, c.reversed), chars)
      << "chose detail " << choice.detail << " rotation " << choice.rotation;
  EXPECT_NEAR(*character_fit(tones, c.detail, c.rotation, c.reversed), 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PicksTheMatchingCharacters,
    ::testing::Values(PickCase{"detail8", 8, 0, false, {500, 500, 500, 400}},
                      PickCase{"detail6", 6, 0, false, {500, 500, 500, 400}},
                      PickCase{"detail8_right4", 8, 4, false, {500, 500, 500, 400}},
                      PickCase{"detail6_right2", 6, 2, false, {500, 500, 500, 400}},
                      PickCase{"detail5_left3", 5, 28, false, {500, 500, 500, 400}},
                      PickCase{"highlight_on_dark", 7, 5, false, {1700, 100, 60, 40}},
                      PickCase{"reversed_detail8", 8, 0, true, {500, 500, 500, 400}},
                      PickCase{"reversed_detail4_right9", 4, 9, true, {400, 600, 500, 400}}),
    test::CaseName());

TEST(CharacterFit, ABoxOfOneBandKeepsTheCharactersItHas) {
  BoxTones tones;
  tones.count = {1896, 0, 0, 0};
  tones.grey_sum = {1896 * 0.3, 0, 0, 0};
  const CharacterChoice current{5, 17};
  EXPECT_EQ(best_characters(tones, false, current), current);
  EXPECT_FALSE(character_fit(tones, 8, 0, false));
}

// The band picture (bands of 20 columns at x = 0) with every index of band b shown in grey
// `greys[b]`.
kit::PcxPicture band_picture_in(const std::array<double, 4>& greys) {
  kit::PcxPicture picture = test::band_picture();
  std::array<kit::Rgb8, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(std::lround(255.0 * greys[i / 64]));
    palette[i] = {v, v, v};
  }
  picture.palette = palette;
  return picture;
}

struct KeysCase {
  const char* name;
  std::vector<int> taps;  // in text mode, 1 s apart
  const char* chars;      // how the bands print in the written file
};

class KeyA : public ::testing::TestWithParam<KeysCase> {};

// Greys as bright as detail 8 after four presses of Right prints the bands, and as dark as
// detail 4 after nine presses prints them reversed (as near as the palette's 6-bit greys
// come).
TEST_P(KeyA, WritesWhatTheScreenShows) {
  const std::string fitted = band_characters(8, 4, false);
  const std::string reversed = band_characters(4, 9, true);
  ASSERT_EQ(fitted, " .?Q");
  ASSERT_EQ(reversed, "U*O|");
  std::array<double, 4> greys{};
  const std::string name = GetParam().name;
  const bool for_reversed = name.starts_with("n_");
  for (std::size_t b = 0; b < 4; ++b) {
    greys[b] = for_reversed ? 1.0 - looks(reversed[b]) : looks(fitted[b]);
  }
  test::TempDir dir;
  test::write_pcx(dir.file("p.pcx"), band_picture_in(greys));
  test::SimMachine m;
  m.device.press(100, scan::kEnter);
  m.device.release(200, scan::kEnter);
  double at = 1000;
  for (const int key : GetParam().taps) {
    m.device.tap(at, key, 150);
    at += 1000;
  }
  m.device.tap(at, scan::kEnter);
  ASSERT_EQ(m.run({dir.file("p.pcx"), dir.file("out.txt")}), 0);
  const std::string written = test::read_file(dir.file("out.txt"));
  EXPECT_EQ(written, test::band_text(GetParam().chars, "\r\n"));
  // The screen's last text picture is the file's.
  const std::string& console = m.device.console();
  EXPECT_NE(console.rfind(test::band_text(GetParam().chars, "\r\n")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyA,
    ::testing::Values(KeysCase{"a", {scan::kA}, " .?Q"},
                      KeysCase{"a_twice_goes_back", {scan::kA, scan::kA}, " ig$"},
                      KeysCase{"a_thrice", {scan::kA, scan::kA, scan::kA}, " .?Q"},
                      // Right after A: the second A fits afresh instead of going back.
                      KeysCase{"a_right_a", {scan::kA, scan::kRight, scan::kA}, " .?Q"},
                      KeysCase{"a_then_arrows", {scan::kA, scan::kDown, scan::kLeft}, " .#*"},
                      KeysCase{"n_a", {scan::kN, scan::kA}, "U*O|"},
                      KeysCase{"n_a_a", {scan::kN, scan::kA, scan::kA}, "NWX+"}),
    test::CaseName());

}  // namespace
}  // namespace vorline::converter
