#include "terminal/geometry/preview_layout.h"

#include <algorithm>

#include "terminal/geometry/fit.h"
#include "terminal/geometry/hint_rows.h"

namespace vorline::terminal {

namespace {

// The half-block picture in the part of the window left for it and its hints; empty when it
// is smaller than the least a preview may leave it.
kit::Rect picture_left(const CellGeometry& part) {
  if (part.cols <= 0 || part.rows <= 0) {
    return {};
  }
  const kit::Rect fit = fit_half_blocks(picture_area(part));
  if (fit.width < kLeastPictureWidth || fit.height < kLeastPictureHeight) {
    return {};
  }
  return fit;
}

CellGeometry beside_part(const CellGeometry& window) {
  CellGeometry part = window;
  part.cols = window.cols - kPreviewCols - kPreviewGap;
  if (window.rows < kPreviewRows) {
    part.cols = 0;
  }
  return part;
}

CellGeometry below_part(const CellGeometry& window) {
  CellGeometry part = window;
  part.rows = window.rows - kPreviewRows - kPreviewGap;
  if (window.cols < kPreviewCols) {
    part.rows = 0;
  }
  return part;
}

long area(const kit::Rect& r) { return static_cast<long>(r.width) * r.height; }

}  // namespace

PreviewLayout preview_layout(const CellGeometry& window, bool wanted, bool toggled) {
  PreviewLayout layout;
  layout.picture = window;
  if (!wanted) {
    return layout;
  }
  const CellGeometry beside = beside_part(window);
  const CellGeometry below = below_part(window);
  const kit::Rect beside_fit = picture_left(beside);
  const kit::Rect below_fit = picture_left(below);
  if (beside_fit.empty() && below_fit.empty()) {
    // No room beside the picture: over it, where text mode shows the text, when asked.
    if (toggled) {
      layout.side = PreviewSide::kOver;
    }
    return layout;
  }
  if (toggled) {
    return layout;  // room, but the user wants the picture alone
  }
  // Where both have room, the side that leaves the larger picture.
  if (!beside_fit.empty() && area(beside_fit) >= area(below_fit)) {
    layout.side = PreviewSide::kBeside;
    layout.picture = beside;
    layout.col = window.cols - kPreviewCols;
    layout.row = std::max(0, (picture_area(beside).rows - kPreviewRows) / 2);
  } else {
    layout.side = PreviewSide::kBelow;
    layout.picture = below;
    layout.col = (window.cols - kPreviewCols) / 2;
    layout.row = window.rows - kPreviewRows;
  }
  return layout;
}

int preview_top(const PreviewLayout& layout, int hint_row) {
  if (layout.side != PreviewSide::kBeside || hint_row < 0) {
    return layout.row;
  }
  return std::clamp(hint_row - kPreviewRows, 0, layout.row);
}

int hint_cols(const PreviewLayout& layout, int window_cols, int hint_row, int top) {
  if (layout.side == PreviewSide::kBeside && hint_row >= top && hint_row < top + kPreviewRows) {
    return layout.picture.cols;
  }
  return window_cols;
}

}  // namespace vorline::terminal
