#pragma once
// Text mode: the text picture on the screen and the keys that change it, write it or leave.

#include "converter/program_state.h"
#include "kit/kit.h"

namespace vorline::converter {

enum class TextModeEnd {
  kReclip,       // Space: back to capture mode
  kQuit,         // ESC: the program ends without writing
  kWrite,        // Enter: the text file is to be written and the program ends
  kPictureLost,  // a grab could not show the picture again: the saved text mode is on
};

// Runs text mode, entered with the text picture on the screen after a grab, until a key
// ends it. Every pass reads the keys of kTextKeys and acts on the command they give.
TextModeEnd text_mode(ProgramState& state, kit::Kit& kit);

}  // namespace vorline::converter
