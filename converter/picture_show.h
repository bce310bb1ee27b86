#pragma once
// Showing the picture again, for capture mode and each grab, and noticing when it is gone.

#include "converter/program_state.h"
#include "kit/kit.h"

namespace vorline::converter {

// Whether a show's result means the picture was lost since the run began: it cannot be
// opened, or it drew nothing where the first show drew it. (The kit shows the kept picture
// of a file it showed whole before, so this is a file that was never shown whole or is gone
// from the start.) A picture whose header draws nothing from the start is not lost.
bool picture_lost(kit::PcxDraw first, kit::PcxDraw now);

// What the capture hint adds when the picture was not drawn whole (empty when it was): a
// header that draws nothing, or data that ends before the picture's last row.
std::string picture_note(kit::PcxDraw drawn, const kit::PcxShown& shown);

// Shows the picture in the graphics mode and keeps its picture_note in the state. Returns
// false when it was lost; the first show sets what later ones are held to.
bool show_picture(ProgramState& state, kit::Kit& kit);

}  // namespace vorline::converter
