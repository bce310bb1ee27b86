#pragma once
// What the capture screen holds in a window: where the preview goes (../geometry/
// preview_layout.h) and the presenter that draws the picture in the part left for it. A
// preview takes room from the picture only where the picture is drawn the same way in what
// is left: a terminal that shows pixels in the whole window but would fall back to blocks
// beside a preview keeps its pixels, with the preview over them on request instead.

#include "terminal/geometry/preview_layout.h"
#include "terminal/presenters/presenter_table.h"
#include "terminal/profile/terminal_profile.h"

namespace vorline::terminal {

struct CaptureScreen {
  PreviewLayout layout;
  PresenterKind kind = PresenterKind::kBlocks;
  friend bool operator==(const CaptureScreen&, const CaptureScreen&) = default;
};

// `wanted` and `toggled` as for preview_layout().
CaptureScreen choose_capture_screen(const TerminalProfile& profile, const CellGeometry& window,
                                    bool wanted, bool toggled);

}  // namespace vorline::terminal
