#pragma once
// The line of key hints shown beside the screens where the window has room: what the keys
// of each mode do, with the box position in capture mode and the detail and file name in
// text mode. Ctrl-C does nothing while the program has the keyboard, so after it the line
// says first how to quit.

#include <string>

#include "converter/program_state.h"

namespace vorline::converter {

// `after_ctrl_c`: the last key pressed is C, which is what Ctrl-C arrives as.
// `note`, what the show said of the picture, follows the box's place; the keys that step the
// box come last, so that a narrow window cuts them first.
std::string capture_hint(const CaptureBox& box, bool after_ctrl_c = false,
                         const std::string& note = "");
std::string text_hint(const ProgramState& state, bool after_ctrl_c = false);
// Text mode's keys, shown on the capture screen where text mode has no row for its hints
// (ESC and q quit there as in capture mode, whose own line says so).
std::string text_keys_reminder();

}  // namespace vorline::converter
