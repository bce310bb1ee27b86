// Where the mouse puts the box: the centre under a press or a drag, clamped to the screen;
// wheel steps each way; and what is no place at all.

#include "converter/mouse_place.h"

#include <gtest/gtest.h>

#include <optional>

namespace vorline::converter {
namespace {

using Kind = kit::MouseInput::Kind;

kit::MouseInput at(Kind kind, int button, int x, int y) {
  return {kind, button, kit::ScreenPixel{x, y}, 0, 0, false};
}
kit::MouseInput wheel(int across, int down, bool shift = false) {
  return {Kind::kWheel, 0, kit::ScreenPixel{10, 10}, across, down, shift};
}

TEST(MousePlace, PutsTheBoxWhereTheMouseSays) {
  struct Case {
    const char* what;
    BoxPlace from;
    kit::MouseInput input;
    std::optional<BoxPlace> to;
  };
  const Case cases[] = {
      // The 79 x 48 box's centre is 39 across and 24 down from its corner.
      {"press", {0, 0}, at(Kind::kPress, 0, 100, 100), BoxPlace{61, 76}},
      {"press at the corner", {50, 50}, at(Kind::kPress, 0, 0, 0), BoxPlace{0, 0}},
      {"press at the far corner", {0, 0}, at(Kind::kPress, 0, 319, 199), BoxPlace{240, 152}},
      {"drag", {0, 0}, at(Kind::kMotion, 0, 160, 100), BoxPlace{121, 76}},
      {"motion with no button", {5, 5}, at(Kind::kMotion, 3, 160, 100), std::nullopt},
      {"right button", {5, 5}, at(Kind::kPress, 2, 160, 100), std::nullopt},
      {"release", {5, 5}, at(Kind::kRelease, 0, 160, 100), std::nullopt},
      {"press outside the picture",
       {5, 5},
       {Kind::kPress, 0, std::nullopt, 0, 0, false},
       std::nullopt},
      // The wheel: 8 pixels, sideways with Shift or a sideways wheel, clamped.
      {"wheel down", {100, 50}, wheel(0, 1), BoxPlace{100, 58}},
      {"wheel up", {100, 50}, wheel(0, -1), BoxPlace{100, 42}},
      {"wheel up near the top", {100, 3}, wheel(0, -1), BoxPlace{100, 0}},
      {"wheel down at the bottom", {100, 152}, wheel(0, 1), BoxPlace{100, 152}},
      {"shift wheel down", {100, 50}, wheel(0, 1, true), BoxPlace{108, 50}},
      {"shift wheel up near the left", {4, 50}, wheel(0, -1, true), BoxPlace{0, 50}},
      {"wheel right", {100, 50}, wheel(1, 0), BoxPlace{108, 50}},
      {"wheel left at the right edge", {240, 50}, wheel(-1, 0), BoxPlace{232, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mouse_place(c.from, c.input), c.to);
  }
}

}  // namespace
}  // namespace vorline::converter
