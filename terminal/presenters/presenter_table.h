#pragma once
// Every presenter, in order of preference. The device shows the graphics screen with the
// first row that fits the terminal and the window; the last row, Unicode blocks, fits
// every terminal. A new presenter is a file of its own and one row in presenter_table.cpp.

#include <memory>
#include <span>

#include "terminal/presenters/presenter.h"
#include "terminal/profile/graphics_caps.h"

namespace vorline::terminal {

enum class PresenterKind { kBlocks, kSixel, kKitty };

struct PresenterRow {
  PresenterKind kind;
  // What the window title names while the capture screen is up.
  const char* title;
  // The terminal draws this way and the window, with its cell size known, has room.
  bool (*fits)(const GraphicsCaps& caps, const CellGeometry& geometry);
  // A presenter sized for the window.
  std::unique_ptr<Presenter> (*make)(const GraphicsCaps& caps, const CellGeometry& geometry);
};

std::span<const PresenterRow> presenter_table();
const PresenterRow& presenter_row(PresenterKind kind);

// The first row that fits; blocks when `pixels_pass` is false (a multiplexer between the
// program and the terminal keeps images from it).
PresenterKind choose_presenter(const GraphicsCaps& caps, bool pixels_pass,
                               const CellGeometry& geometry);

// The presenter of `kind` for the window, its cell size filled in from the answers.
std::unique_ptr<Presenter> make_presenter(PresenterKind kind, const GraphicsCaps& caps,
                                          const CellGeometry& geometry);

}  // namespace vorline::terminal
