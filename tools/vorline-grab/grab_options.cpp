/*
 * Turns the command line into an action with its options, or into an error message. Options are
 * scanned first and the three operands checked after, each number passing through one range check
 * whose limits also go into its message. The scan works through getopt's global variables, so
 * parsing must not run in two threads at once. Help and version end the scan at once, leaving
 * later arguments unchecked.
 */
#include "grab_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "converter/program_state.h"

#ifndef VORLINE_GRAB_VERSION
#define VORLINE_GRAB_VERSION "unknown"
#endif

namespace vorline::grab {
namespace {

// The leading colon makes getopt return ':' for a missing value, so it can be told apart from an
// unknown option.
constexpr const char* kShortOptions = ":hVd:ir:";
constexpr int kRampTurn = converter::kRampSize - 1;  // 31 rotations bring the ramp back

// Starting at 256 keeps these codes clear of every option letter.
enum LongOnly : int { kCrlf = 256, kAuto };

// The row of zeros marks the end of the table for getopt_long.
const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},         {"version", no_argument, nullptr, 'V'},
    {"detail", required_argument, nullptr, 'd'}, {"invert", no_argument, nullptr, 'i'},
    {"rotate", required_argument, nullptr, 'r'}, {"crlf", no_argument, nullptr, kCrlf},
    {"auto", no_argument, nullptr, kAuto},       {nullptr, 0, nullptr, 0},
};

// A whole number from `low` to `high`, or nothing.
bool parse_in_range(const char* text, long low, long high, int& out) {
  if (text == nullptr) {
    return false;
  }
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise make a good number fail.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The end test refuses empty text and trailing characters: "8x" stops at the x. The output is
  // left untouched on failure, so a default survives.
  if (end == text || *end != '\0' || errno != 0 || value < low || value > high) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

std::string range_error(std::string_view what, long low, long high, const char* given) {
  return std::string(what) + " wants a whole number from " + std::to_string(low) + " to " +
         std::to_string(high) + ", not '" + (given == nullptr ? "" : given) + "'";
}

// The option as typed, for messages: a long option's word is in argv[optind - 1].
std::string option_word(char* argv[]) {
  // A word such as --detail=9 is cut at the equals sign to name only the option. Short options can
  // share one word, as in -ir, so their letter is taken from optopt instead.
  if (optind > 0 && std::string_view(argv[optind - 1]).starts_with("--")) {
    const std::string_view word = argv[optind - 1];
    return std::string(word.substr(0, word.find('=')));
  }
  return std::string{'-', static_cast<char>(optopt)};
}

}  // namespace

ParsedGrabLine parse_grab_line(int argc, char* argv[]) {
  ParsedGrabLine parsed;
  GrabOptions& options = parsed.options;
  optind = 0;  // glibc: a fresh scan, so the parser can run again in one process
  // Keeps getopt from printing its own messages; errors go back to the caller in parsed.error.
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (c == -1) {
      break;
    }
    switch (c) {
      case 'h':
        parsed.action = Action::kHelp;
        return parsed;
      case 'V':
        parsed.action = Action::kVersion;
        return parsed;
      case 'd':
        if (!parse_in_range(optarg, converter::kMinDetail, converter::kMaxDetail, options.detail)) {
          parsed.error =
              range_error("--detail", converter::kMinDetail, converter::kMaxDetail, optarg);
          return parsed;
        }
        break;
      case 'r':
        // A full turn changes nothing, so the range stops one short of it either way: -30 ... 30
        // for a turn of 31. A repeated option overwrites the earlier value.
        if (!parse_in_range(optarg, -(kRampTurn - 1), kRampTurn - 1, options.rotate)) {
          parsed.error = range_error("--rotate", -(kRampTurn - 1), kRampTurn - 1, optarg);
          return parsed;
        }
        break;
      case 'i':
        options.invert = true;
        break;
      case kCrlf:
        options.crlf = true;
        break;
      case kAuto:
        options.fit = true;
        break;
      case ':':
        parsed.error = "option '" + option_word(argv) + "' needs a value";
        return parsed;
      default:
        // An unknown long option leaves optopt at 0, while an unknown short one leaves its letter
        // there. A long option given a value it does not take sets optopt too, hence the second
        // test.
        parsed.error = optopt == 0 || std::string_view(argv[optind - 1]).starts_with("--")
                           ? "unknown option '" + option_word(argv) + "'"
                           : "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
        return parsed;
    }
  }
  // getopt_long normally moves the operands behind the options, so they can be counted from optind
  // even when mixed. A negative X such as -5 is scanned as an option unless -- comes before it.
  const int operands = argc - optind;
  if (operands != 3) {
    parsed.error = operands < 3 ? "expected a picture and the box's X and Y"
                                : "too many arguments: expected a picture and the box's X and Y";
    return parsed;
  }
  options.picture = argv[optind];
  if (!parse_in_range(argv[optind + 1], 0, converter::kBoxMaxX, options.x)) {
    parsed.error = range_error("X", 0, converter::kBoxMaxX, argv[optind + 1]);
    return parsed;
  }
  if (!parse_in_range(argv[optind + 2], 0, converter::kBoxMaxY, options.y)) {
    parsed.error = range_error("Y", 0, converter::kBoxMaxY, argv[optind + 2]);
    return parsed;
  }
  // Set only after every check has passed, so an early return with an error does not ask for a
  // run.
  parsed.action = Action::kRun;
  return parsed;
}

// The ranges and defaults are written out here as text, so a change to the converter's limits must
// be repeated by hand.
std::string grab_help_text() {
  return "Usage: vorline-grab [OPTION]... PICTURE.pcx X Y\n"
         "Print the text picture vorline makes of the box at X, Y: 24 lines of 79\n"
         "characters, the same as vorline's text file holds, by vorline's own grab.\n"
         "\n"
         "X is 0 ... 240 and Y 0 ... 152, the box's top-left corner on the 320 x 200 screen.\n"
         "\n"
         "  -d, --detail=N     detail 1 ... 8 (default 8), as Up and Down set it\n"
         "  -r, --rotate=N     rotate the characters N times, as Right does (negative:\n"
         "                     as Left does), -30 ... 30\n"
         "  -i, --invert       reverse the picture, as N does\n"
         "      --auto         then choose the detail and rotation whose characters suit\n"
         "                     the box best, as text mode's A does\n"
         "      --crlf         end the lines in CR LF, as the text file does (default LF)\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "Exit status: 0 on success, 1 when the picture cannot be read, 2 on a bad\n"
         "argument.\n";
}

std::string grab_version_text() {
  return std::string("vorline-grab ") + VORLINE_GRAB_VERSION + "\n";
}

}  // namespace vorline::grab
