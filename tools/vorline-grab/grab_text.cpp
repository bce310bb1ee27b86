/*
 * Replays a vorline session on a simulated device and returns the resulting text. The picture is
 * checked and drawn first, because the levels are then grabbed through the same kit that drew it.
 * One ProgramState carries the box, ramp and levels from step to step, so the ramp turns, the
 * inversion and the fit build on each other and must keep their order. A picture that fails either
 * check ends the run early with only the error set.
 */
#include "grab_text.h"

#include <cstdint>

#include "converter/character_fit.h"
#include "converter/program_state.h"
#include "converter/text_picture.h"
#include "kit/kit.h"
#include "kit/sim_device.h"

namespace vorline::grab {

GrabbedText grab_text(const GrabOptions& options) {
  GrabbedText out;
  kit::SimDevice device;
  kit::Kit kit(device);
  kit::PcxHeader header{};
  switch (kit.check_pcx_header(options.picture, header)) {
    case kit::PcxCheck::kCannotOpen:
      out.error = "cannot open '" + options.picture + "'";
      return out;
    case kit::PcxCheck::kNotPicture:
      out.error = "'" + options.picture + "' is not a PCX picture";
      return out;
    case kit::PcxCheck::kPasses:
      break;
  }
  converter::ProgramState state;
  state.image_path = options.picture;
  state.ramp = converter::initial_ramp();
  state.saved_mode = kit::kColorTextMode;
  state.detail = static_cast<std::int16_t>(options.detail);
  state.box.x = static_cast<std::int16_t>(options.x);
  state.box.y = static_cast<std::int16_t>(options.y);
  state.box.drawn_x = state.box.x;
  state.box.drawn_y = state.box.y;

  // The picture is drawn as the grab draws it; a file that passes the check but has no
  // whole header draws nothing, and vorline would grab a black screen from it.
  kit.set_video_mode(kit::kGraphicsMode);
  if (kit.show_pcx(options.picture, 0) == kit::PcxDraw::kNoValidHeader) {
    out.error = "'" + options.picture + "' has no whole PCX header";
    return out;
  }
  converter::grab_levels(state, kit);
  // The sign picks the loop: 3 turns the ramp right three times and skips the loop below, -3 does
  // the reverse, and 0 skips both.
  for (int i = 0; i < options.rotate; ++i) {
    converter::rotate_ramp_right(state);
  }
  for (int i = 0; i > options.rotate; --i) {
    converter::rotate_ramp_left(state);
  }
  if (options.invert) {
    converter::reverse_levels(state);
  }
  if (options.fit) {
    converter::fit_characters(state, kit);
  }
  out.text = converter::render_text_image(state, options.crlf ? "\r\n" : "\n");
  return out;
}

}  // namespace vorline::grab
