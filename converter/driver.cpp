#include "converter/driver.h"

#include <cstdio>

#include "converter/capture_mode.h"
#include "converter/help_text.h"
#include "converter/program_state.h"
#include "converter/text_file.h"
#include "converter/text_mode.h"
#include "converter/text_picture.h"

namespace vorline::converter {

namespace {

// The mode loop; returns the exit status. The exit sequence has run when it returns.
int run_modes(ProgramState& state, kit::Kit& kit) {
  for (;;) {
    if (capture_mode(state, kit) == CaptureOutcome::kQuit) {
      break;
    }
    grab_levels(state, kit);
    const TextModeEnd end = text_mode(state, kit);
    if (end == TextModeEnd::kReclip) {
      continue;
    }
    if (end == TextModeEnd::kQuit) {
      break;
    }

    const WriteResult written = write_text_file(state);
    run_exit_sequence(kit);
    if (!written.ok) {
      // After the exit sequence, so the message stays on the restored text screen.
      std::fprintf(stderr, "vorline: cannot write %s: %s\n", written.file.c_str(),
                   written.reason.c_str());
      return 2;
    }
    return 0;
  }
  run_exit_sequence(kit);
  return 0;
}

}  // namespace

int run_program(int argc, char** argv, kit::Kit& kit) {
  ProgramState state;
  if (argc > 1 && argv[1] != nullptr) {
    state.image_path = argv[1];
  }
  if (argc > 2 && argv[2] != nullptr) {
    state.output_path = argv[2];
  }

  state.ramp = initial_ramp();
  state.saved_mode = kit.get_video_mode();
  state.detail = kMaxDetail;
  state.box = CaptureBox{};

  // A missing first argument counts as a file that cannot be opened. The check fills the
  // header buffer, but nothing reads it afterwards.
  kit::PcxHeader header{};
  const kit::PcxCheck check = state.image_path ? kit.check_pcx_header(*state.image_path, header)
                                               : kit::PcxCheck::kCannotOpen;
  if (check != kit::PcxCheck::kPasses) {
    print_help_text(kit);
    return 1;
  }
  // Refused before the terminal is taken: Enter would replace the picture with its text.
  if (output_is_the_picture(state)) {
    std::fprintf(stderr, "vorline: %s is the picture itself; name another file for the text\n",
                 state.output_path->c_str());
    return 2;
  }

  kit.install_key_handler(true);
  // Should the program be stopped from outside, the device shows this in its place.
  kit.set_exit_text(exit_text());
  try {
    return run_modes(state, kit);
  } catch (...) {
    // Whatever stops the run, the keyboard is given back before the error goes on.
    kit.install_key_handler(false);
    throw;
  }
}

}  // namespace vorline::converter
