#include "converter/picture_show.h"

namespace vorline::converter {

bool picture_lost(kit::PcxDraw first, kit::PcxDraw now) {
  return now == kit::PcxDraw::kCannotOpen ||
         (first == kit::PcxDraw::kDrawn && now != kit::PcxDraw::kDrawn);
}

bool show_picture(ProgramState& state, kit::Kit& kit) {
  const kit::PcxDraw now = kit.show_pcx(state.image_path.value_or(std::string()), 0);
  if (!state.first_show) {
    state.first_show = now;
  }
  return !picture_lost(*state.first_show, now);
}

}  // namespace vorline::converter
