#pragma once
// The line of key hints shown beside the screens where the window has room: what the keys
// of each mode do, with the box position in capture mode and the detail and file name in
// text mode.

#include <string>

#include "converter/program_state.h"

namespace vorline::converter {

std::string capture_hint(const CaptureBox& box);
std::string text_hint(const ProgramState& state);

}  // namespace vorline::converter
