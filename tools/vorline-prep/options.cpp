/*
 * Turns argv into a ParsedCommandLine and builds the help and version texts. parse_command_line
 * takes one option at a time from getopt_long, sets plain switches straight in Options and passes
 * values through parse_gamma or parse_choice; the first error ends the scan. getopt is kept from
 * printing, so messages are put together here from its globals optind and optopt, which have to be
 * read before the next getopt_long call changes them. The two file names are taken from argv only
 * after the last option.
 */
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/visible_text.h"

#ifndef VORLINE_PREP_VERSION
#define VORLINE_PREP_VERSION "unknown"
#endif

namespace vorline::prep {
namespace {

// Starts at 256, above any character code, so that the switch in parse_command_line can tell these
// from the short letters.
enum LongOnly : int { kNoStretch = 256, kTone, kBandOrder, kDither };

// The leading ':' makes getopt return ':' instead of '?' when a value is missing, which gives that
// error its own case; the one after g says that it takes a value.
constexpr const char* kShortOptions = ":hVieg:";

// With a null flag getopt_long returns the last field, so a letter there leads to the same case as
// the short option. The row of zeros also ends the loop in complaint_is_about_long_word.
const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"invert", no_argument, nullptr, 'i'},
    {"enlarge", no_argument, nullptr, 'e'},
    {"gamma", required_argument, nullptr, 'g'},
    {"no-stretch", no_argument, nullptr, kNoStretch},
    {"tone", required_argument, nullptr, kTone},
    {"band-order", required_argument, nullptr, kBandOrder},
    {"dither", optional_argument, nullptr, kDither},
    {nullptr, 0, nullptr, 0},
};

// Leaves gamma as it was unless the whole text is a finite number in range.
bool parse_gamma(const char* text, double& gamma) {
  if (text == nullptr) {
    return false;
  }
  // strtod sets errno on a range error but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Refuses "" (end == text), "2x" (end stops at the x), "1e999" (ERANGE) and "inf". "nan" has to
  // go here too, as both range comparisons below are false for it.
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) {
    return false;
  }
  if (value < kMinGamma || value > kMaxGamma) {
    return false;
  }
  gamma = value;
  return true;
}

template <typename Value>
struct Choice {
  std::string_view name;
  Value value;
};

constexpr Choice<ToneMethod> kToneChoices[] = {
    {"local", ToneMethod::kLocal},         {"global", ToneMethod::kGlobal},
    {"quartiles", ToneMethod::kQuartiles}, {"equalise", ToneMethod::kEqualise},
    {"stretch", ToneMethod::kStretch},     {"none", ToneMethod::kNone},
};
constexpr Choice<BandOrder> kBandOrderChoices[] = {
    {"ink", BandOrder::kInk},
    {"index", BandOrder::kIndex},
};
constexpr Choice<Dither> kDitherChoices[] = {
    {"none", Dither::kNone},     {"diffuse", Dither::kDiffuse}, {"ordered", Dither::kOrdered},
    {"smooth", Dither::kSmooth}, {"dark", Dither::kDark},
};

// Sets `value` to the choice named `text`; otherwise says what the option wants.
template <typename Value, std::size_t N>
std::string parse_choice(std::string_view option, const char* text,
                         const Choice<Value> (&choices)[N], Value& value) {
  // A null text becomes the empty string, which is none of the names and so ends in the error
  // message.
  const std::string_view given = text == nullptr ? "" : text;
  for (const Choice<Value>& c : choices) {
    if (c.name == given) {
      value = c.value;
      return {};
    }
  }
  std::string names;
  for (std::size_t i = 0; i < N; ++i) {
    // For the band orders i = 0 adds "ink" and i = 1, the last, adds " or index"; names in between
    // get a comma.
    names += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(choices[i].name);
  }
  return std::string(option) + " wants " + names + ", not '" + kit::visible_text(given) + "'";
}

// The option as the user typed it, for messages. getopt leaves a long option's whole word
// in argv[optind - 1]; a short one is known only by its letter, as it may sit in a cluster.
std::string long_word(char* argv[]) {
  const std::string_view word = argv[optind - 1];
  // Cuts at the '=', so "--tone=loud" gives "--tone"; without one, find returns npos and substr
  // keeps the whole word.
  return kit::visible_text(word.substr(0, word.find('=')));
}

bool last_word_is_long(char* argv[]) {
  return optind > 0 && std::string_view(argv[optind - 1]).starts_with("--");
}

// Whether the last word is the long form of the option getopt complains about: its value
// is in optopt, except for a name that matches no option at all, where optopt is 0.
bool complaint_is_about_long_word(char* argv[]) {
  if (!last_word_is_long(argv)) {
    return false;
  }
  const std::string name = long_word(argv).substr(2);
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->name == name) {
      // Inside a cluster optind has not moved on yet, so the last word can be an earlier option:
      // in "--invert -xi" the complaint is about x while argv[optind - 1] is "--invert". Comparing
      // its 'i' with the 'x' in optopt shows that the long word is not meant.
      return o->val == optopt;
    }
  }
  return false;
}

std::string short_word() {
  std::string word = "-";
  word += kit::visible_text(std::string(1, static_cast<char>(optopt)));
  return word;
}

std::string unknown_option_message(char* argv[]) {
  if (optopt == 0) {
    return "unknown option '" + long_word(argv) + "'";
  }
  // getopt_long also complains about a value given to an option that takes none: for
  // "--invert=yes" optopt is 'i', the table's value for that name.
  if (complaint_is_about_long_word(argv)) {
    return "option '" + long_word(argv) + "' takes no value";
  }
  return "unknown option '" + short_word() + "'";
}

}  // namespace

// The action starts as kError, so an error return has to set only the message; kRun is set once
// both file names are stored.
ParsedCommandLine parse_command_line(int argc, char* argv[]) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  // optind = 0 makes glibc start a fresh scan, so the parser can run again in one process.
  optind = 0;
  opterr = 0;
  for (;;) {
    // glibc moves operands behind the options as it scans (unless POSIXLY_CORRECT is set), so file
    // names may stand before or between them.
    const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (c == -1) {
      break;
    }
    switch (c) {
      case 'h':
        // Returns at once, so file names are not required and later words are not looked at; an
        // error further left has already ended the scan.
        parsed.action = Action::kHelp;
        return parsed;
      case 'V':
        parsed.action = Action::kVersion;
        return parsed;
      case 'i':
        options.invert = true;
        break;
      case 'e':
        options.enlarge = true;
        break;
      case kNoStretch:
        // Writes the same field as --tone, so whichever of the two comes last wins.
        options.tone = ToneMethod::kNone;
        break;
      case kTone:
        parsed.error = parse_choice("--tone", optarg, kToneChoices, options.tone);
        break;
      case kBandOrder:
        parsed.error = parse_choice("--band-order", optarg, kBandOrderChoices, options.bands);
        break;
      case kDither:
        // The value has to be joined by '=': in "--dither ordered" the second word counts as an
        // operand, and dither becomes kDiffuse, not the kDark that Options starts with.
        parsed.error = optarg == nullptr
                           ? std::string()
                           : parse_choice("--dither", optarg, kDitherChoices, options.dither);
        if (optarg == nullptr) {
          options.dither = Dither::kDiffuse;
        }
        break;
      case 'g':
        if (!parse_gamma(optarg, options.gamma)) {
          // The bounds are spelled out by hand here and in help_text, and have to follow kMinGamma
          // and kMaxGamma.
          parsed.error = "--gamma wants a number from 0.1 to 10, not '" +
                         kit::visible_text(optarg == nullptr ? "" : optarg) + "'";
          return parsed;
        }
        break;
      case ':':
        parsed.error = "option '" +
                       (complaint_is_about_long_word(argv) ? long_word(argv) : short_word()) +
                       "' needs a value";
        return parsed;
      default:
        parsed.error = unknown_option_message(argv);
        return parsed;
    }
    if (!parsed.error.empty()) {
      return parsed;  // a long option's value that is not one of its choices
    }
  }
  // optind is now the index of the first operand: for "vorline-prep -i in.png out.pcx" argc is 4
  // and optind 2, which leaves 2.
  const int operands = argc - optind;
  if (operands != 2) {
    parsed.error = operands < 2
                       ? "expected an input picture and an output file"
                       : "too many arguments: expected an input picture and an output file";
    return parsed;
  }
  options.input = argv[optind];
  options.output = argv[optind + 1];
  parsed.action = Action::kRun;
  return parsed;
}

// The defaults named here repeat those of Options, and the exit statuses those of main, so a
// change there has to be made here too.
std::string help_text() {
  return "Usage: vorline-prep [OPTION]... INPUT OUTPUT.pcx\n"
         "Turn a picture into a grey 320 x 200 PCX file that vorline reads well.\n"
         "\n"
         "INPUT may be PNG, JPEG, GIF (first frame), WebP, HEIC, AVIF, TIFF, BMP, TGA,\n"
         "binary PNM (PGM, PPM) or PCX, of up to 1000 million pixels; it is turned upright\n"
         "by its EXIF orientation and its colours taken through its ICC profile.\n"
         "The picture is fitted into 320 x 200 keeping its shape on a 4:3 screen, centred\n"
         "on black, and written as an 8-bit PCX in four tones, one for each of vorline's\n"
         "brightness bands (colour index / 64), with a grey palette that shows each tone.\n"
         "By default the tones are cut where the text art follows the picture best\n"
         "within every box-sized part of it, and the two brightest tones go to the bands\n"
         "vorline prints as 'g' and '$' in the order of their ink.\n"
         "\n"
         "      --tone=HOW     how the tones are cut: local (the default), global,\n"
         "                     quartiles, equalise, stretch, or none (as --no-stretch)\n"
         "      --band-order=ORDER  ink (the default): the brightest tone in the band of the\n"
         "                     inkiest character; index: colour index rises with brightness\n"
         "      --dither[=HOW] mix neighbouring tones: dark (the default where the tones\n"
         "                     are placed: only the two darkest, so that dim parts show\n"
         "                     as a scatter of 'i' on blank), diffuse (all four; the\n"
         "                     default for --dither), ordered, smooth (ordered where the\n"
         "                     picture is smooth, not at its edges), or none\n"
         "  -e, --enlarge      let a picture smaller than the screen grow to fill it\n"
         "      --no-stretch   keep the picture's own levels, cut into quarters\n"
         "  -g, --gamma=G      raise each level (0 ... 1) to the power 1/G after the\n"
         "                     tones are placed; G > 1 brightens (0.1 ... 10)\n"
         "  -i, --invert       make light dark and dark light (the border stays black)\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "Exit status: 0 on success, 1 on any error, 2 when OUTPUT is refused before\n"
         "anything is read (it is INPUT, or a file you may not write).\n"
         "Then: vorline OUTPUT.pcx art.txt\n";
}

std::string version_text() { return std::string("vorline-prep ") + VORLINE_PREP_VERSION + "\n"; }

}  // namespace vorline::prep
