#include "converter/key_hints.h"

namespace vorline::converter {

namespace {

constexpr const char* kCtrlC = "Ctrl-C does not quit: ESC or q quits";
constexpr const char* kBigSteps = "Shift/Ctrl+arrows 8/32  Home/End/PgUp/PgDn edges";
constexpr const char* kMouse = "click or drag to place";

}  // namespace

std::string capture_hint(const CaptureBox& box, bool after_ctrl_c, const std::string& note) {
  const std::string at = "box at " + std::to_string(box.x) + "," + std::to_string(box.y) + note;
  if (after_ctrl_c) {
    return std::string(kCtrlC) + "  " + at;
  }
  return "arrows move  Enter grabs  ESC or q quits  " + at + "  " + kBigSteps + "  " + kMouse;
}

std::string text_hint(const ProgramState& state, bool after_ctrl_c) {
  // The file name comes last: where the window is too narrow, it is what gets cut.
  const std::string writes = "Enter writes " + state.output_path.value_or("(no file named)");
  if (after_ctrl_c) {
    return std::string(kCtrlC) + "  " + writes;
  }
  return "U/D detail " + std::to_string(state.detail) +
         "  L/R chars  A fits  N reverse  Space reclip  ESC or q quits  " + writes;
}

std::string text_keys_reminder() {
  return "text mode: U/D detail  L/R chars  A fits  N reverse  Space reclip  Enter writes";
}

}  // namespace vorline::converter
