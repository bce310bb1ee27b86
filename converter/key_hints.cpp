#include "converter/key_hints.h"

namespace vorline::converter {

std::string capture_hint(const CaptureBox& box) {
  return "arrows move  Enter grabs  ESC quits  box at " + std::to_string(box.x) + "," +
         std::to_string(box.y);
}

std::string text_hint(const ProgramState& state) {
  return "Up/Down detail " + std::to_string(state.detail) +
         "  Left/Right characters  N reverses  Space new box  Enter writes " +
         state.output_path.value_or("(no file named)") + "  ESC quits";
}

}  // namespace vorline::converter
