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
// box come last, so that a narrow window cuts them first. `mouse_offered`: the device reports
// the mouse's presses and drags, so the line offers them too.
std::string capture_hint(const CaptureBox& box, bool after_ctrl_c, const std::string& note,
                         bool mouse_offered);

// What text mode's line says first after a key that needs an answer.
enum class TextNote {
  kNone,
  kCtrlC,        // Ctrl-C: how to quit
  kCopied,       // c: the lines are on the clipboard
  kNoClipboard,  // c where no clipboard is known to be reached
};
// `copy_offered`: c reaches the clipboard here, so the line offers it.
std::string text_hint(const ProgramState& state, TextNote note = TextNote::kNone,
                      bool copy_offered = false);
// Text mode's keys, shown on the capture screen where text mode has no row for its hints
// (ESC and q quit there as in capture mode, whose own line says so).
std::string text_keys_reminder(bool copy_offered = false);

}  // namespace vorline::converter
