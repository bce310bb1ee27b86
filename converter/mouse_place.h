#pragma once
// Where the mouse puts the capture box: a press of the left button or a drag with it held
// puts the box's centre at the pixel under the pointer, clamped to the screen; a wheel step
// moves it 8 pixels up or down, sideways with Shift or for a sideways wheel. Input outside
// the picture, the other buttons and a motion with no button held are no place.

#include <optional>

#include "converter/box_steps.h"
#include "kit/mouse.h"

namespace vorline::converter {

inline constexpr std::int16_t kWheelStep = 8;

std::optional<BoxPlace> mouse_place(BoxPlace from, const kit::MouseInput& input);

}  // namespace vorline::converter
