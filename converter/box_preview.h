#pragma once
// The text Enter would give for the box where it is now, for a device to show beside the
// picture as the box moves: the grab's own reading of the screen (read_box_levels) through
// the working ramp at the current detail, fresh and unreversed as every grab is.

#include <string>

#include "converter/program_state.h"
#include "kit/kit.h"

namespace vorline::converter {

// The 24 lines of 79 characters, each ended by "\n", of the box at `state.box`'s position
// on the screen as it is now. The caller takes the outline away first: the grab reads the
// bare picture.
std::string box_preview(const ProgramState& state, const kit::Kit& kit);

}  // namespace vorline::converter
