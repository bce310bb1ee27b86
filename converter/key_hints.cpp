/*
 * Builds the hint lines of capture mode and text mode by joining fixed phrases with the box's
 * place, the detail and the file name. Nothing is kept between calls: the caller passes in what
 * the last key led to and what the device offers. The order of the phrases matters, because a
 * narrow window cuts the line at its end.
 */
#include "converter/key_hints.h"

namespace vorline::converter {

namespace {

constexpr const char* kCtrlC = "Ctrl-C does not quit: ESC or q quits";
constexpr const char* kBigSteps = "Shift/Ctrl+arrows 8/32  Home/End/PgUp/PgDn edges";
constexpr const char* kMouse = "click or drag to place";
// Early in the line: a window too small for the preview beside the picture is a narrow one.
constexpr const char* kPreview = "Tab preview";
constexpr const char* kCopied = "copied to the clipboard";
constexpr const char* kNoClipboard =
    "no copy: this terminal is not known to take OSC 52 (VORLINE_CLIPBOARD=1 sends it)";

}  // namespace

std::string capture_hint(const CaptureBox& box, bool after_ctrl_c, const std::string& note,
                         bool mouse_offered) {
  // The note is joined without a separator, since the notes made by picture_note bring their own
  // two leading spaces.
  const std::string at = "box at " + std::to_string(box.x) + "," + std::to_string(box.y) + note;
  if (after_ctrl_c) {
    return std::string(kCtrlC) + "  " + at;
  }
  return std::string("arrows move  Enter grabs  ") + kPreview + "  ESC or q quits  " + at + "  " +
         kBigSteps + (mouse_offered ? std::string("  ") + kMouse : std::string());
}

std::string text_hint(const ProgramState& state, TextNote note, bool copy_offered) {
  // The file name comes last: where the window is too narrow, it is what goes.
  const std::string writes = "Enter writes " + state.output_path.value_or("(no file named)");
  // Ctrl-C and a copy that was not made drop the key list, so the answer and the file name fit in
  // a shorter line; a copy that was made keeps the list after its message.
  switch (note) {
    case TextNote::kCtrlC:
      return std::string(kCtrlC) + "  " + writes;
    case TextNote::kNoClipboard:
      return std::string(kNoClipboard) + "  " + writes;
    case TextNote::kNone:
    case TextNote::kCopied:
      break;
  }
  const std::string keys = "U/D detail " + std::to_string(state.detail) +
                           "  L/R chars  A fits  N reverse  " + (copy_offered ? "c copies  " : "") +
                           "Space reclip  ESC or q quits  " + writes;
  return note == TextNote::kCopied ? std::string(kCopied) + "  " + keys : keys;
}

std::string text_keys_reminder(bool copy_offered) {
  return std::string("text mode: U/D detail  L/R chars  A fits  N reverse  ") +
         (copy_offered ? "c copies  " : "") + "Space reclip  Enter writes";
}

}  // namespace vorline::converter
