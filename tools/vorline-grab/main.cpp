// vorline-grab PICTURE.pcx X Y: prints the text picture vorline makes of the box at X, Y.

#include <cstdio>
#include <string>

#include "grab_options.h"
#include "grab_text.h"

namespace {

// Exit status for a picture that cannot be read, and also for output that cannot be written.
constexpr int kCannotRead = 1;
constexpr int kBadArgument = 2;

}  // namespace

int main(int argc, char* argv[]) {
  using namespace vorline::grab;
  const ParsedGrabLine command = parse_grab_line(argc, argv);
  switch (command.action) {
    case Action::kHelp:
      std::fputs(grab_help_text().c_str(), stdout);
      // fputs may leave the text in stdout's buffer, so a full disk can show up only at the flush;
      // its result therefore decides the exit status.
      return std::fflush(stdout) == 0 ? 0 : kCannotRead;
    case Action::kVersion:
      std::fputs(grab_version_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : kCannotRead;
    case Action::kError:
      std::fprintf(stderr, "vorline-grab: %s\n", command.error.c_str());
      std::fputs("Try 'vorline-grab --help' for more information.\n", stderr);
      return kBadArgument;
    case Action::kRun:
      break;
  }
  const GrabbedText grabbed = grab_text(command.options);
  if (!grabbed.error.empty()) {
    std::fprintf(stderr, "vorline-grab: %s\n", grabbed.error.c_str());
    return kCannotRead;
  }
  // With an item size of 1, fwrite returns the bytes taken, so a short write shows as a mismatch.
  // The flush runs only after a complete write.
  if (std::fwrite(grabbed.text.data(), 1, grabbed.text.size(), stdout) != grabbed.text.size() ||
      std::fflush(stdout) != 0) {
    std::perror("vorline-grab: cannot write the text");
    return kCannotRead;
  }
  return 0;
}
