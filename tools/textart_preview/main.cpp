// textart_preview PICTURE.pcx [X Y [DETAIL]]: prints the 24 lines of 79 characters that
// vorline would make from the picture with the box at (X, Y) (default 0 0) and the given
// detail (default 8), by running vorline's own grab on a simulated screen.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "converter/program_state.h"
#include "converter/text_picture.h"
#include "kit/kit.h"
#include "kit/sim_device.h"

namespace {

bool parse_in_range(const char* text, long low, long high, std::int16_t& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) {
    return false;
  }
  out = static_cast<std::int16_t>(value);
  return true;
}

int usage() {
  std::fputs(
      "Usage: textart_preview PICTURE.pcx [X Y [DETAIL]]\n"
      "X 0...240, Y 0...152 (default 0 0), DETAIL 1...8 (default 8).\n",
      stderr);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace vorline;
  if (argc != 2 && argc != 4 && argc != 5) {
    return usage();
  }
  converter::ProgramState state;
  state.image_path = argv[1];
  state.ramp = converter::initial_ramp();
  state.saved_mode = kit::kColorTextMode;
  if (argc >= 4 && (!parse_in_range(argv[2], 0, converter::kBoxMaxX, state.box.x) ||
                    !parse_in_range(argv[3], 0, converter::kBoxMaxY, state.box.y))) {
    return usage();
  }
  if (argc == 5 &&
      !parse_in_range(argv[4], converter::kMinDetail, converter::kMaxDetail, state.detail)) {
    return usage();
  }

  kit::SimDevice device;
  kit::Kit kit(device);
  kit::PcxHeader header{};
  if (kit.check_pcx_header(*state.image_path, header) != kit::PcxCheck::kPasses) {
    std::fprintf(stderr, "textart_preview: '%s' is not a PCX picture\n", argv[1]);
    return 1;
  }
  // The grab prints to the simulated console; the same text goes to standard output here.
  converter::grab_levels(state, kit);
  const std::string text = converter::render_text_image(state, "\n");
  std::fputs(text.c_str(), stdout);
  return 0;
}
