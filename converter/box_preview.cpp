/*
 * Renders the box's text from local levels and tones, so a preview leaves those of the last grab
 * untouched.
 */
#include "converter/box_preview.h"

#include "converter/text_picture.h"

namespace vorline::converter {

std::string box_preview(const ProgramState& state, const kit::Kit& kit) {
  LevelGrid levels{};
  BoxTones tones;
  read_box_levels(kit, state.box, state.detail, levels, tones);
  return render_levels(levels, state.ramp, "\n");
}

}  // namespace vorline::converter
