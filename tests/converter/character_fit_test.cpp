// Text mode's A: the detail and ramp rotation whose characters suit the grabbed box, chosen
// from the bands' greys and pixel counts, applied as the arrow keys would, and taken back by
// a second A.

#include "converter/character_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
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

// How bright a cell of the character is, light on dark, as the choice counts it: the share of
// it the glyph inks to the power 1.25, scaled so that the inkiest characters are near white.
double looks(char c) { return std::pow(ink_of(c).value_or(0.0), 1.25) * 4.5; }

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

// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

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

// Sets of characters that spread wide enough that no set which follows their tones nearly as
// closely is brighter: tones as bright as they are give them back.
INSTANTIATE_TEST_SUITE_P(
    Table, PicksTheMatchingCharacters,
    ::testing::Values(PickCase{"detail8_right4", 8, 4, false, {500, 500, 500, 500}},
                      PickCase{"detail7_right1", 7, 1, false, {500, 500, 500, 500}},
                      PickCase{"detail6_left12", 6, 19, false, {500, 500, 500, 500}},
                      PickCase{"detail5_left1", 5, 30, false, {500, 500, 500, 500}},
                      PickCase{"detail4_right1", 4, 1, false, {500, 500, 500, 500}},
                      PickCase{"reversed_detail8_right3", 8, 3, true, {500, 500, 500, 500}},
                      PickCase{"reversed_detail6_left18", 6, 13, true, {500, 500, 500, 500}}),
    test::CaseName());

TEST(CharacterFit, AFewHighlightsOnADarkBoxGetTheInkiestCharacter) {
  // Most of the box dark, a few pixels in each brighter band: the bands print in rising
  // ink, the brightest as one of the inkiest characters there are.
  BoxTones tones;
  tones.count = {1700, 100, 60, 36};
  const std::array<double, 4> grey = {0.1, 0.4, 0.7, 0.95};
  for (std::size_t b = 0; b < 4; ++b) {
    tones.grey_sum[b] = grey[b] * tones.count[b];
  }
  const CharacterChoice choice = best_characters(tones, false, CharacterChoice{});
  const std::string chosen = band_characters(choice.detail, choice.rotation, false);
  EXPECT_EQ(chosen[0], ' ');
  EXPECT_LT(*ink_of(chosen[1]), *ink_of(chosen[2])) << chosen;
  EXPECT_LT(*ink_of(chosen[2]), *ink_of(chosen[3])) << chosen;
  EXPECT_GT(*ink_of(chosen[3]), 0.24) << chosen;
}

TEST(CharacterFit, FaintCharactersGiveWayToBrighterOnesThatFollowTheBoxAsWell) {
  // Tones as bright as ' ,*|' look: those characters follow them exactly, but ink at most
  // 0.12 of a cell and look dim; the choice is a set that inks more and follows nearly as
  // closely.
  const std::string faint = " ,*|";
  const BoxTones tones = tones_of(faint, {500, 500, 500, 500}, false);
  const CharacterChoice choice = best_characters(tones, false, CharacterChoice{});
  const std::string chosen = band_characters(choice.detail, choice.rotation, false);
  EXPECT_NE(chosen, faint);
  EXPECT_GT(*ink_of(chosen[3]), 1.5 * *ink_of('|')) << chosen;
  EXPECT_GT(*character_fit(tones, choice.detail, choice.rotation, false), 0.97) << chosen;
}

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

// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class KeyA : public ::testing::TestWithParam<KeysCase> {};

// Greys as bright as detail 8 after four presses of Right prints the bands, and as dark as
// detail 8 after three presses prints them reversed (as near as the palette's 6-bit greys
// come).
TEST_P(KeyA, WritesWhatTheScreenShows) {
  const std::string fitted = band_characters(8, 4, false);
  const std::string reversed = band_characters(8, 3, true);
  ASSERT_EQ(fitted, " .?Q");
  ASSERT_EQ(reversed, "8Q?.");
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
                      KeysCase{"n_a", {scan::kN, scan::kA}, "8Q?."},
                      KeysCase{"n_a_a", {scan::kN, scan::kA, scan::kA}, "NWX+"}),
    test::CaseName());

}  // namespace
}  // namespace vorline::converter
