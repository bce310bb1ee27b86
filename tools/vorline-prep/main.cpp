// vorline-prep INPUT OUTPUT.pcx: reads a picture, writes the grey PCX vorline reads well.

#include <cstdio>
#include <string>

#include "image_io.h"
#include "kit/pcx_writer.h"
#include "options.h"
#include "output_file.h"
#include "prepare.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "vorline-prep: %s\n", message.c_str());
  return 1;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

int main(int argc, char* argv[]) {
  using namespace vorline::prep;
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

  const FileBytes file = read_whole_file(options.input);
  if (file.status != ReadStatus::kOk) {
    return fail("cannot read " + quoted(options.input) + ": " + file.error);
  }
  const DecodedImage decoded = decode_image(file.bytes);
  switch (decoded.status) {
    case ReadStatus::kOk:
      break;
    case ReadStatus::kUnsupported:
      return fail(quoted(options.input) + ": unsupported format: " + decoded.error);
    case ReadStatus::kUnreadable:
      return fail("cannot read " + quoted(options.input) + ": " + decoded.error);
    case ReadStatus::kDamaged:
      return fail(quoted(options.input) + ": damaged picture: " + decoded.error);
  }

  const auto bytes =
      vorline::kit::encode_pcx(prepare_picture(decoded.image, adjustments_from(options)));
  if (const auto error = write_file_replacing(options.output, bytes)) {
    return fail("cannot write " + quoted(options.output) + ": " + *error);
  }
  return 0;
}
