#pragma once
// The command line of vorline-prep.

#include <string>

#include "bands.h"
#include "dither.h"
#include "tone_placement.h"

namespace vorline::prep {

struct Options {
  std::string input;
  std::string output;
  ToneMethod tone = ToneMethod::kLocal;  // how the four tones are placed
  BandOrder bands = BandOrder::kInk;     // which band shows which tone
  Dither dither = Dither::kDark;
  bool invert = false;   // light becomes dark, inside the picture only
  bool enlarge = false;  // a picture smaller than the screen grows to fill it
  double gamma = 1.0;    // level v in 0 ... 1 becomes v^(1 / gamma)
};

inline constexpr double kMinGamma = 0.1;
inline constexpr double kMaxGamma = 10.0;

enum class Action { kRun, kHelp, kVersion, kError };

struct ParsedCommandLine {
  Action action = Action::kError;
  Options options;
  std::string error;  // for kError: what was wrong, without the program name
};

// Parses argv with getopt_long; prints nothing. May be called more than once in a process.
ParsedCommandLine parse_command_line(int argc, char* argv[]);

std::string help_text();
std::string version_text();

}  // namespace vorline::prep
