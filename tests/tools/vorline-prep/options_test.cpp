// vorline-prep: the command line.
// Built only where vorline-prep is.

#ifdef VORLINE_PREP_BINARY

#include "options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "bands.h"
#include "dither.h"
#include "equalise.h"
#include "fit.h"
#include "image.h"
#include "kit/pcx.h"
#include "kit/pcx_writer.h"
#include "kit/pending_temporary.h"
#include "kit/screen.h"
#include "output_file.h"
#include "prepare.h"
#include "support/prep_harness.h"
#include "tone.h"
#include "tone_placement.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;
using namespace harness;  // NOLINT(google-build-using-namespace)

// ---------------------------------------------------------------------------------------
// The command line.

struct OptionCase {
  // The program name is left out here and put in front by the loop, so the row with an empty list
  // stands for the command typed with no arguments.
  std::vector<std::string> args;  // after the program name
  Action action;
  // Members a row does not name keep the defaults of Options, so each kRun row also checks that
  // options not given stay untouched. Rows with plain braces fill the members by position and rely
  // on input and output being declared first.
  Options expected;        // compared when action is kRun
  // Looked for as a substring, so a row can give just the start of a long message. It must not be
  // null in a kError row.
  const char* error_part;  // for kError: a piece of the message
};

// All rows go through the parser in one process, so any state it kept from one call to the next
// would show up as a failure in a later row.
TEST(PrepOptions, ParsesTheUsualForms) {
  // Several rows pin down rules that are easy to break. A bare --dither means kDiffuse and leaves
  // the next word as an operand, so its value has to be joined with "=", while --tone and --gamma
  // also take the next word. The later of --tone=quartiles and --no-stretch wins. A bad second
  // --band-order is reported even though the first was good. An unambiguous prefix such as --gam
  // is accepted, and -ie is read as -i and -e.
  const OptionCase cases[] = {
      {{"in.png", "out.pcx"}, Action::kRun, {"in.png", "out.pcx"}, ""},
      {{"--no-stretch", "--invert", "--enlarge", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png",
        .output = "out.pcx",
        .tone = ToneMethod::kNone,
        .invert = true,
        .enlarge = true},
       ""},
      {{"-ie", "-g", "2.5", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .invert = true, .enlarge = true, .gamma = 2.5},
       ""},
      {{"--gamma=0.5", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .gamma = 0.5},
       ""},
      // Options may follow the operands; "--" ends them so a name may start with a dash.
      {{"in.png", "out.pcx", "--gamma", "3"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .gamma = 3.0},
       ""},
      {{"--", "-in.png", "out.pcx"}, Action::kRun, {"-in.png", "out.pcx"}, ""},
      // How the tones are placed, which band shows which, and dithering.
      {{"--tone=global", "--band-order", "index", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png",
        .output = "out.pcx",
        .tone = ToneMethod::kGlobal,
        .bands = BandOrder::kIndex},
       ""},
      {{"--tone", "equalise", "--dither", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png",
        .output = "out.pcx",
        .tone = ToneMethod::kEqualise,
        .dither = Dither::kDiffuse},
       ""},
      {{"--dither=ordered", "--tone=stretch", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png",
        .output = "out.pcx",
        .tone = ToneMethod::kStretch,
        .dither = Dither::kOrdered},
       ""},
      {{"--tone=quartiles", "--no-stretch", "--dither=none", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .tone = ToneMethod::kNone, .dither = Dither::kNone},
       ""},
      {{"--tone=clahe", "in.png", "out.pcx"},
       Action::kError,
       {},
       "--tone wants local, global, quartiles, equalise, stretch or none, not 'clahe'"},
      {{"in.png", "out.pcx", "--band-order=ink", "--band-order=rainbow"},
       Action::kError,
       {},
       "--band-order wants ink or index, not 'rainbow'"},
      {{"--dither=", "in.png", "out.pcx"},
       Action::kError,
       {},
       "--dither wants none, diffuse, ordered, smooth or dark, not ''"},
      {{"in.png", "out.pcx", "--tone"}, Action::kError, {}, "option '--tone' needs a value"},
      {{"--help"}, Action::kHelp, {}, ""},
      {{"in.png", "-h"}, Action::kHelp, {}, ""},
      {{"--version"}, Action::kVersion, {}, ""},
      {{"-V"}, Action::kVersion, {}, ""},
      {{"--frobnicate", "in.png", "out.pcx"}, Action::kError, {}, "unknown option '--frobnicate'"},
      {{"--invert=yes", "in.png", "out.pcx"},
       Action::kError,
       {},
       "option '--invert' takes no value"},
      {{"--gam", "2", "in.png", "out.pcx"},
       Action::kRun,
       {.input = "in.png", .output = "out.pcx", .gamma = 2.0},
       ""},
      {{"-ix", "in.png", "out.pcx"}, Action::kError, {}, "unknown option '-x'"},
      {{"in.png", "out.pcx", "--gamma"}, Action::kError, {}, "option '--gamma' needs a value"},
      {{"in.png", "out.pcx", "-g"}, Action::kError, {}, "option '-g' needs a value"},
      {{"--gamma=abc", "in.png", "out.pcx"}, Action::kError, {}, "--gamma wants a number"},
      {{"--gamma=0", "in.png", "out.pcx"}, Action::kError, {}, "--gamma wants a number"},
      {{"--gamma=11", "in.png", "out.pcx"}, Action::kError, {}, "--gamma wants a number"},
      {{"--gamma=nan", "in.png", "out.pcx"}, Action::kError, {}, "--gamma wants a number"},
      {{"in.png"}, Action::kError, {}, "expected an input picture and an output file"},
      {{}, Action::kError, {}, "expected an input picture and an output file"},
      {{"a", "b", "c"}, Action::kError, {}, "too many arguments"},
  };
  for (const OptionCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) {
      joined += " " + a;
    }
    // The trace lasts until the end of this iteration, so a failure in any check below names the
    // command line that caused it.
    SCOPED_TRACE("vorline-prep" + joined);
    // The table is const, while argv needs writable characters, so each row is parsed from its own
    // copy.
    std::vector<std::string> storage = c.args;
    // This has to come before any pointers are taken: inserting at the front moves the strings,
    // and pointers to their characters would no longer hold.
    storage.insert(storage.begin(), "vorline-prep");
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    // The pointers lead into storage, which must stay alive and unchanged while the parser uses
    // them.
    for (std::string& a : storage) {
      argv.push_back(a.data());
    }
    // As for main, argv[argc] is null. The count passed below comes from storage and leaves this
    // entry out: for in.png and out.pcx argc is 3 and argv holds 4 pointers.
    argv.push_back(nullptr);
    const ParsedCommandLine parsed =
        parse_command_line(static_cast<int>(storage.size()), argv.data());
    // A wrong action ends the whole test, not just this row, since the checks below would have
    // nothing sensible to compare.
    ASSERT_EQ(parsed.action, c.action) << parsed.error;
    if (c.action == Action::kRun) {
      EXPECT_EQ(parsed.options.input, c.expected.input);
      EXPECT_EQ(parsed.options.output, c.expected.output);
      EXPECT_EQ(parsed.options.tone, c.expected.tone);
      EXPECT_EQ(parsed.options.bands, c.expected.bands);
      EXPECT_EQ(parsed.options.dither, c.expected.dither);
      EXPECT_EQ(parsed.options.invert, c.expected.invert);
      EXPECT_EQ(parsed.options.enlarge, c.expected.enlarge);
      // Exact comparison works because the gammas written in the table, 0.5, 2, 2.5 and 3, have
      // exact binary forms.
      EXPECT_EQ(parsed.options.gamma, c.expected.gamma);
    }
    // Help and version rows reach neither branch; for them the action is the whole result.
    if (c.action == Action::kError) {
      EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << parsed.error;
    }
  }
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
