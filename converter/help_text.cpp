/*
 * Prints the help text and makes the way out of the program, both through the kit.
 */
#include "converter/help_text.h"

#include <array>
#include <string>

namespace vorline::converter {

void print_help_text(kit::Kit& kit) {
  static constexpr std::array<std::string_view, 16> kLines = {
      "usage: vorline image.pcx filename.txt",
      "",
      kTitleLine,
      "",
      "CAPTURE MODE:",
      "Use arrow keys to move box.",
      "Press Enter to grab image",
      "Press ESC to quit",
      "",
      "TEXT MODE:",
      "U/D arrow....adjust detail",
      "L/R arrow....change characters",
      "N............reverse image",
      "Enter........write text file",
      "Space........reclip image",
      "ESC..........exit program",
  };
  for (const std::string_view line : kLines) {
    // The view is copied to make room for the line feed, so each line, empty ones included, goes
    // out in one print call.
    std::string text(line);
    text += '\n';
    kit.print(text);
  }
}

std::string exit_text() {
  std::string text = "\n";
  text += kTitleLine;
  text += "\n\n";
  return text;
}

void run_exit_sequence(kit::Kit& kit) {
  // The text is printed last, since the screen reset before it would clear it.
  kit.install_key_handler(false);
  kit.reset_screen();
  kit.print(exit_text());
}

}  // namespace vorline::converter
