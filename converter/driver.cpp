#include "converter/driver.h"

#include <cstdio>
#include <optional>
#include <string>

#include "converter/capture_mode.h"
#include "converter/help_text.h"
#include "converter/program_state.h"
#include "converter/start_refusal.h"
#include "converter/text_file.h"
#include "converter/text_mode.h"
#include "converter/text_picture.h"
#include "kit/file_start.h"
#include "kit/visible_text.h"

namespace vorline::converter {

namespace {

// The hint that replaces the key hints after a write failed, until the next key's own. The
// name comes last, as in the text mode hint: where the window is narrow, it is what is cut.
std::string failed_write_hint(const std::string& file, const kit::Failure& failure) {
  return "cannot write: " + failure.reason() + "  Enter tries again  ESC or q quits  " + file;
}

// The way out after the run, with the lines that say what became of the text; returns the
// exit status. `failure` is the last failed write's message, if the text was never written.
int end_without_writing(kit::Kit& kit, const std::optional<std::string>& failure) {
  run_exit_sequence(kit);
  // After the exit sequence, so the lines stay on the restored text screen.
  if (failure) {
    std::fprintf(stderr, "vorline: %s\n", failure->c_str());
  }
  std::fputs("vorline: nothing written\n", stderr);
  return failure ? 2 : 0;
}

// The mode loop; returns the exit status. The exit sequence has run when it returns.
int run_modes(ProgramState& state, kit::Kit& kit) {
  std::optional<std::string> failure;
  for (;;) {
    const CaptureOutcome captured = capture_mode(state, kit);
    if (captured == CaptureOutcome::kQuit) {
      return end_without_writing(kit, failure);
    }
    if (captured == CaptureOutcome::kPictureLost || !grab_levels(state, kit)) {
      break;
    }
    TextModeEnd end = text_mode(state, kit);
    // A write that fails leaves the user in text mode with the art, the reason on the hint
    // line: Enter tries again (after freeing space, making the folder), ESC gives up.
    while (end == TextModeEnd::kWrite) {
      const std::optional<kit::Failure> not_written = write_text_file(state);
      const std::string file = state.output_path.value_or("(none)");
      if (!not_written) {
        run_exit_sequence(kit);
        static_assert(kTextFileBytes == 1944, "the line below gives the size in words");
        std::fprintf(stderr, "vorline: wrote %s (%d lines, 1,944 bytes)\n",
                     kit::visible_text(file).c_str(), kGridRows);
        return 0;
      }
      failure = cannot_write_text(file, not_written->reason());
      kit.set_hint(failed_write_hint(file, *not_written));
      end = text_mode(state, kit);
    }
    if (end == TextModeEnd::kQuit) {
      return end_without_writing(kit, failure);
    }
    if (end == TextModeEnd::kPictureLost) {
      break;
    }
  }
  // Art made from a picture that is no longer there would be blank: end instead.
  run_exit_sequence(kit);
  std::fprintf(stderr,
               "vorline: %s can no longer be read (removed or changed while vorline ran); "
               "nothing written\n",
               kit::visible_text(state.image_path.value_or(std::string())).c_str());
  return 2;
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
    // After the help text, one line that says what was wrong with the picture.
    constexpr std::size_t kEnoughToTellTheFormat = 16;
    const auto start = state.image_path
                           ? kit::read_file_start(*state.image_path, kEnoughToTellTheFormat)
                           : kit::OrFailure<std::vector<std::uint8_t>>(std::vector<std::uint8_t>());
    std::fputs(picture_refusal_line(state.image_path, start).c_str(), stderr);
    return 1;
  }
  // Refused before the terminal is taken, so that no work is lost at the end: no output, one
  // that is the picture or another picture, one that cannot be written.
  const std::optional<std::string> refusal =
      output_refusal_line(state.image_path, state.output_path, output_facts(state));
  if (refusal) {
    std::fputs(refusal->c_str(), stderr);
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
