/*
 * Draws the picture through the kit, words a note on what could not be drawn, and judges by the
 * run's first show whether the picture was lost.
 */
#include "converter/picture_show.h"

#include <string>

namespace vorline::converter {

bool picture_lost(kit::PcxDraw first, kit::PcxDraw now) {
  return now == kit::PcxDraw::kCannotOpen ||
         (first == kit::PcxDraw::kDrawn && now != kit::PcxDraw::kDrawn);
}

std::string picture_note(kit::PcxDraw drawn, const kit::PcxShown& shown) {
  if (drawn != kit::PcxDraw::kDrawn || !shown.drawable) {
    return "  the picture's header cannot be drawn";
  }
  if (shown.rows_whole < shown.rows) {
    return "  the picture ends at row " + std::to_string(shown.rows_whole);
  }
  return {};
}

bool show_picture(ProgramState& state, kit::Kit& kit) {
  const kit::PcxDraw now = kit.show_pcx(state.image_path.value_or(std::string()), 0);
  state.picture_note = picture_note(now, kit.last_shown());
  // Set before the comparison, so the first show is held to itself and fails only when the file
  // cannot be opened.
  if (!state.first_show) {
    state.first_show = now;
  }
  return !picture_lost(*state.first_show, now);
}

}  // namespace vorline::converter
