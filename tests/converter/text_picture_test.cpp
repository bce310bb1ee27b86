// The grab, the level grid and the character ramp.

#include "converter/text_picture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "converter/program_state.h"
#include "kit/kit.h"
#include "kit/sim_device.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

using vorline::test::TempDir;

// The picture reaches the grab as a file named in the state, so a test covers loading, sampling
// and printing together. Every test gets its own fixture object, so no screen or console output
// carries over.
class GrabTest : public ::testing::Test {
 protected:
  // Builds a state that a grab can run on. The ramp has to be filled in here because the grab
  // prints through it. Box and detail keep their defaults, which the tests below rely on: corner
  // at 0,0 and detail 8, so white reads as 255 / 64 * 8 = 24.
  ProgramState state_for(const kit::PcxPicture& picture) {
    const std::string path = dir_.file("picture.pcx");
    test::write_pcx(path, picture);
    ProgramState state;
    state.image_path = path;
    state.ramp = initial_ramp();
    state.saved_mode = kit::kColorTextMode;
    return state;
  }
  // The grid is one flat array, row after row, so cell r,c lies at r * kGridColumns + c.
  std::int8_t level(const ProgramState& s, int r, int c) {
    return s.levels[static_cast<std::size_t>(r * kGridColumns + c)];
  }

  // The order of the members matters: kit_ is built on device_, so device_ must be declared first,
  // and destruction in reverse order keeps the device alive as long as the kit.
  TempDir dir_;
  kit::SimDevice device_;
  kit::Kit kit_{device_};
};

class GrabDetailTest : public GrabTest, public ::testing::WithParamInterface<int> {};

TEST_P(GrabDetailTest, LevelIsQuotientBy64TimesDetail) {
  // Every colour index appears somewhere in the box; the box is off the corner.
  const auto colour = [](int x, int y) { return static_cast<std::uint8_t>((x * 3 + y * 5) & 255); };
  ProgramState s = state_for(test::make_picture(320, 200, colour));
  s.box.x = 37;
  s.box.y = 21;
  s.detail = static_cast<std::int16_t>(GetParam());
  grab_levels(s, kit_);
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      // One grid column is one pixel, one grid row is two pixel rows. Cell 0,0 takes pixel 37,21,
      // whose colour is (111 + 105) & 255 = 216.
      const int p = colour(37 + c, 21 + 2 * r);
      // The integer division comes before the multiplication: 216 at detail 5 gives 3 * 5 = 15,
      // while 216 * 5 / 64 would give 16.
      ASSERT_EQ(level(s, r, c), (p / 64) * GetParam()) << "cell " << r << "," << c;
    }
  }
}

// The upper end of Range is exclusive, so this runs details 1 to 8.
INSTANTIATE_TEST_SUITE_P(Details, GrabDetailTest, ::testing::Range(1, 9),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "detail_" + std::to_string(p.param);
                         });

struct BandCase {
  const char* name;
  std::int16_t detail;
  bool reversed;
  const char* chars;  // how the four colour bands print
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandTest : public GrabTest, public ::testing::WithParamInterface<BandCase> {};

// The bands have quotients 0, 1, 2 and 3, so their levels are 0, d, 2d and 3d at detail d. Detail
// 7 gives 0, 7, 14 and 21, which the initial ramp prints as blank, +, O and S. Reversal turns a
// level v into 31 - v, so at detail 8 the levels 0, 8, 16, 24 become 31, 23, 15, 7 and print as
// NWX+.
TEST_P(BandTest, FourColourBandsPrintThroughTheRamp) {
  const BandCase& c = GetParam();
  ProgramState s = state_for(test::band_picture());
  s.detail = c.detail;
  grab_levels(s, kit_);
  // Reversal has to follow the grab, which fills the grid anew.
  if (c.reversed) reverse_levels(s);
  EXPECT_EQ(render_text_image(s, "\n"), test::band_text(c.chars, "\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, BandTest,
                         ::testing::Values(BandCase{"detail8", 8, false, " ig$"},
                                           BandCase{"detail8_reversed", 8, true, "NWX+"},
                                           BandCase{"detail1", 1, false, " ',!"},
                                           BandCase{"detail7", 7, false, " +OS"},
                                           BandCase{"detail1_reversed", 1, true, "N@E8"}),
                         test::CaseName());

TEST_F(GrabTest, GrabPrintsThePictureOnTheTextScreen) {
  ProgramState s = state_for(test::band_picture());
  grab_levels(s, kit_);
  // The console gets CR LF line ends, while render_text_image uses whichever line end its caller
  // passes.
  EXPECT_EQ(device_.console(), test::band_text(" ig$", "\r\n"));
  EXPECT_EQ(kit_.get_video_mode(), kit::kColorTextMode);
}

TEST_F(GrabTest, ReadsEverySecondRowOfTheBox) {
  // Odd rows white, even rows black: a box on an even row sees only black, one on an odd
  // row only white; so neither odd rows nor the box's last row (y + 47) are read.
  const auto picture = test::make_picture(
      320, 200, [](int, int y) { return static_cast<std::uint8_t>(y % 2 ? 255 : 0); });
  // 152 is the lowest place for the box in a 200-row picture: its last row is 152 + 47 = 199, and
  // the last row sampled is 198.
  for (const std::int16_t y : std::initializer_list<std::int16_t>{0, 1, 100, 151, 152}) {
    ProgramState s = state_for(picture);
    s.box.y = y;
    grab_levels(s, kit_);
    const std::int8_t want = (y % 2) ? 24 : 0;
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
      ASSERT_EQ(s.levels[i], want) << "box y " << y << ", cell " << i;
    }
  }
}

TEST_F(GrabTest, AreaOutsideASmallPictureReadsAsColourZero) {
  ProgramState s =
      state_for(test::make_picture(40, 30, [](int, int) { return std::uint8_t{255}; }));
  grab_levels(s, kit_);
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      // Rows are compared in pixels: grid row 14 samples pixel row 28 and is inside, row 15
      // samples row 30, the first one below the picture.
      ASSERT_EQ(level(s, r, c), (c < 40 && 2 * r < 30) ? 24 : 0) << r << "," << c;
    }
  }
  reverse_levels(s);
  const std::string text = render_text_image(s, "\n");
  // A text line is 79 characters and its line end, so offsets 40 to 78 are the columns right of
  // the picture. Their level 0 reverses to 31, the N at the end of the ramp; the white part goes
  // from 24 to 7, a plus sign.
  EXPECT_EQ(text.substr(40, 39), std::string(39, 'N'));  // right of the picture
  EXPECT_EQ(text.substr(0, 40), std::string(40, '+'));
}

TEST_F(GrabTest, OutlineOnTheScreenIsNotRead) {
  // The grab draws the picture afresh; an outline left on the screen must not show.
  ProgramState s =
      state_for(test::make_picture(320, 200, [](int, int) { return std::uint8_t{0}; }));
  kit_.set_video_mode(kit::kGraphicsMode);
  kit_.set_color(255);
  // The outline lies on the edge of the default box, so its top row and both side columns fall on
  // sampled pixels. Colour 255 read there would give level 24 instead of 0.
  kit_.draw_box_xor(0, 78, 0, 47);
  grab_levels(s, kit_);
  for (const std::int8_t v : s.levels) ASSERT_EQ(v, 0);
}

TEST_F(GrabTest, SetsTheGraphicsModeOnlyWhenItIsNotOn) {
  // After Enter in capture mode the graphics mode is on: one mode change (back to text).
  // After a detail change the text screen is on: two.
  struct Case {
    bool start_in_graphics;
    std::uint32_t mode_changes;
  };
  for (const Case c : {Case{true, 1}, Case{false, 2}}) {
    kit::SimDevice device;
    kit::Kit kit(device);
    ProgramState s = state_for(test::band_picture());
    if (c.start_in_graphics) kit.set_video_mode(kit::kGraphicsMode);
    // Taken after the setup, so that the mode change made by the test itself is not counted.
    const std::uint32_t before = kit.screen().mode_epoch();
    grab_levels(s, kit);
    EXPECT_EQ(kit.screen().mode_epoch() - before, c.mode_changes) << c.start_in_graphics;
    EXPECT_EQ(kit.get_video_mode(), kit::kColorTextMode);
  }
}

// If the reversal survived the second grab, the bands would print as NWX+ instead.
TEST_F(GrabTest, GrabAfterReversalStartsFromAFreshGrid) {
  ProgramState s = state_for(test::band_picture());
  grab_levels(s, kit_);
  reverse_levels(s);
  grab_levels(s, kit_);
  EXPECT_EQ(render_text_image(s, "\n"), test::band_text(" ig$", "\n"));
}

TEST(Reversal, MapsEachLevelTo31MinusItAndUndoesItself) {
  ProgramState s;
  // The grid has far more than 32 cells, so every level from 0 to 31 occurs, including those a
  // grab cannot produce.
  for (std::size_t i = 0; i < s.levels.size(); ++i) s.levels[i] = static_cast<std::int8_t>(i % 32);
  const LevelGrid original = s.levels;
  reverse_levels(s);
  for (std::size_t i = 0; i < s.levels.size(); ++i) ASSERT_EQ(s.levels[i], 31 - original[i]);
  reverse_levels(s);
  EXPECT_EQ(s.levels, original);
}

std::string ramp_text(const CharRamp& r) { return std::string(r.begin(), r.end()); }

struct RotationCase {
  int left;
  int right;
  const char* expected;
};

// The blank at index 0 stays in place and the other 31 characters turn around it. One step left
// moves the character at index 1 to the end, one step right brings the last one to index 1, and 31
// steps either way restore the ramp.
TEST(Rotation, RampExamples) {
  const RotationCase cases[] = {
      {0, 0, " ',!.%:+il|#?IOXgm*HQSUW$&0K8E@N"},  {1, 0, " ,!.%:+il|#?IOXgm*HQSUW$&0K8E@N'"},
      {0, 1, " N',!.%:+il|#?IOXgm*HQSUW$&0K8E@"},  {2, 0, " !.%:+il|#?IOXgm*HQSUW$&0K8E@N',"},
      {31, 0, " ',!.%:+il|#?IOXgm*HQSUW$&0K8E@N"}, {0, 31, " ',!.%:+il|#?IOXgm*HQSUW$&0K8E@N"},
      {1, 1, " ',!.%:+il|#?IOXgm*HQSUW$&0K8E@N"},
  };
  for (const RotationCase& c : cases) {
    ProgramState s;
    s.ramp = initial_ramp();
    for (int i = 0; i < c.left; ++i) rotate_ramp_left(s);
    for (int i = 0; i < c.right; ++i) rotate_ramp_right(s);
    EXPECT_EQ(ramp_text(s.ramp), c.expected) << c.left << " left, " << c.right << " right";
  }
}

TEST(Rotation, ChangesNoLevelOnlyTheCharacters) {
  ProgramState s;
  s.ramp = initial_ramp();
  s.levels.fill(8);
  const LevelGrid before = s.levels;
  rotate_ramp_left(s);
  EXPECT_EQ(s.levels, before);
  // Level 8 prints as i in the initial ramp; one step left puts l at index 8, so the same grid
  // prints differently.
  EXPECT_EQ(render_text_image(s, "\n").substr(0, 80), std::string(79, 'l') + "\n");
}

}  // namespace
}  // namespace vorline::converter
