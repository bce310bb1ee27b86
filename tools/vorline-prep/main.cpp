// vorline-prep INPUT OUTPUT.pcx: reads a picture, writes the grey PCX vorline reads well.

#include <cstdio>
#include <string>

#include "kit/pcx_writer.h"
#include "kit/replace_file.h"
#include "kit/visible_text.h"
#include "options.h"
#include "output_file.h"
#include "picture_reader.h"
#include "prepare.h"
#include "terminal/device/environment.h"
#include "terminal/profile/terminal_profile.h"

namespace {

// Status 1: the picture could not be read or the output not written; 2: the output was
// refused before anything was read or written, so the user's files are as they were.
constexpr int kFailed = 1;
constexpr int kRefused = 2;

int fail(const std::string& message, int status = kFailed) {
  std::fprintf(stderr, "vorline-prep: %s\n", message.c_str());
  return status;
}

// A name as a message shows it: quoted, with control bytes and broken UTF-8 made visible.
std::string quoted(const std::string& path) { return "'" + vorline::kit::visible_text(path) + "'"; }

}  // namespace

int main(int argc, char* argv[]) {
  using namespace vorline::prep;
  // Names in messages are shown in the terminal's character set, before the first message.
  vorline::kit::set_visible_text_utf8(
      vorline::terminal::is_utf8_codeset(vorline::terminal::process_environment().codeset));
  const ParsedCommandLine command = parse_command_line(argc, argv);
  switch (command.action) {
    case Action::kHelp:
      std::fputs(help_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::kVersion:
      std::fputs(version_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::kError:
      fail(command.error);
      std::fputs("Try 'vorline-prep --help' for more information.\n", stderr);
      return 1;
    case Action::kRun:
      break;
  }
  const Options& options = command.options;

  // Before anything is read: an output that is the input would replace the photo, and one
  // the user may not write would be replaced all the same by the rename.
  if (vorline::kit::names_same_file(options.input, options.output)) {
    return fail(quoted(options.output) + " is the input picture: name another file to write",
                kRefused);
  }
  if (const auto refusal = output_refusal(options.output)) {
    return fail("cannot write " + quoted(options.output) + ": " + refusal->reason(), kRefused);
  }

  const GreyRead read = read_grey_picture(options.input, options.enlarge);
  switch (read.status) {
    case ReadStatus::kOk:
      break;
    case ReadStatus::kUnsupported:
      return fail(quoted(options.input) + ": unsupported format: " + read.error);
    case ReadStatus::kUnreadable:
      return fail("cannot read " + quoted(options.input) + ": " + read.error);
    case ReadStatus::kDamaged:
      return fail(quoted(options.input) + ": damaged picture: " + read.error);
  }

  const auto bytes =
      vorline::kit::encode_pcx(prepare_picture(read.grey, adjustments_from(options)));
  // Again at the write: the file may have been made read-only while the picture was read.
  if (const auto refusal = output_refusal(options.output)) {
    return fail("cannot write " + quoted(options.output) + ": " + refusal->reason(), kRefused);
  }
  if (const auto failed = write_file_replacing(options.output, bytes)) {
    return fail("cannot write " + quoted(options.output) + ": " + failed->reason());
  }
  return 0;
}
