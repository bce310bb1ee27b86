#pragma once
// Capture mode: the picture on the graphics screen with the selection box over it.

#include "converter/program_state.h"
#include "kit/kit.h"

namespace vorline::converter {

enum class CaptureOutcome {
  kGrab,         // Enter: the outline is gone and the box position is left for the grab
  kQuit,         // ESC was the last key: the saved text mode is back on
  kPictureLost,  // the picture could not be shown again: the saved text mode is back on
};

// Shows the picture afresh with the box at the top-left corner and moves the box with the
// arrow keys, one pixel per clock tick, until Enter or ESC.
CaptureOutcome capture_mode(ProgramState& state, kit::Kit& kit);

}  // namespace vorline::converter
