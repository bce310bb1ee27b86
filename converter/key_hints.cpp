#include "converter/key_hints.h"

namespace vorline::converter {

std::string capture_hint(const CaptureBox& box) {
  return "arrows move  Enter grabs  ESC quits  box at " + std::to_string(box.x) + "," +
         std::to_string(box.y);
}

std::string text_hint(const ProgramState& state) {
  // The file name comes last: where the window is too narrow, it is what gets cut.
  return "U/D detail " + std::to_string(state.detail) +
         "  L/R chars  A fits  N reverse  Space reclip  ESC quit  Enter writes " +
         state.output_path.value_or("(no file named)");
}

}  // namespace vorline::converter
