#pragma once
// The command line of vorline-grab.

#include <string>

namespace vorline::grab {

struct GrabOptions {
  std::string picture;
  int x = 0;  // the box's top-left corner, 0 ... 240 and 0 ... 152
  int y = 0;
  int detail = 8;       // 1 ... 8
  int rotate = 0;       // presses of Right (negative: Left), -30 ... 30
  bool invert = false;  // N pressed once
  bool fit = false;     // A pressed once, after the rest
  bool crlf = false;    // lines end in CR LF, as vorline's text file does
};

enum class Action { kRun, kHelp, kVersion, kError };

struct ParsedGrabLine {
  Action action = Action::kError;
  GrabOptions options;
  std::string error;  // for kError: what was wrong, without the program name
};

// Parses argv with getopt_long; prints nothing. May be called more than once in a process.
ParsedGrabLine parse_grab_line(int argc, char* argv[]);

std::string grab_help_text();
std::string grab_version_text();

}  // namespace vorline::grab
