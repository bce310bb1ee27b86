/*
 * Sets the preview beside the picture, over it or nowhere, by comparing the presenter for the
 * whole window with the one the smaller picture would get; the whole window's presenter is
 * returned either way.
 */
#include "terminal/session/capture_screen.h"

#include "terminal/geometry/hint_rows.h"

namespace vorline::terminal {

CaptureScreen choose_capture_screen(const TerminalProfile& profile, const CellGeometry& window,
                                    bool wanted, bool toggled) {
  const CellGeometry cells = with_cell_pixels(window, profile);
  const PresenterKind whole = choose_presenter(profile, picture_area(cells));
  const PreviewLayout alone = preview_layout(cells, false, false);
  if (!wanted) {
    return {alone, whole};
  }
  const PreviewLayout beside = preview_layout(cells, true, false);
  const bool room = beside.side != PreviewSide::kNone &&
                    choose_presenter(profile, picture_area(beside.picture)) == whole;
  if (room) {
    // Toggling hides a preview that has room, but below, where there is none, it brings one up.
    return {toggled ? alone : beside, whole};
  }
  // No room beside the picture: over it when asked, where text mode shows the text.
  CaptureScreen screen{alone, whole};
  if (toggled) {
    screen.layout.side = PreviewSide::kOver;
  }
  return screen;
}

}  // namespace vorline::terminal
