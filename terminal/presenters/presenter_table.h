#pragma once
// Every presenter, in order of preference. The device shows the graphics screen with the
// first row that fits the terminal's profile and the window; the last row, Unicode blocks,
// fits every terminal. A new presenter is a file of its own and one row in
// presenter_table.cpp.

#include <memory>
#include <span>
#include <string_view>

#include "terminal/presenters/presenter.h"
#include "terminal/profile/terminal_profile.h"

namespace vorline::terminal {

enum class PresenterKind { kBlocks, kSixel, kKitty, kInlineImages };

struct PresenterRow {
  PresenterKind kind;
  // What the window title names while the capture screen is up.
  const char* title;
  // The short name the tools and the tests' emulated terminals use for it.
  const char* name;
  // The terminal draws this way and the window, with its cell size known, has room.
  bool (*fits)(const TerminalProfile& profile, const CellGeometry& geometry);
  // A presenter sized for the window.
  std::unique_ptr<Presenter> (*make)(const TerminalProfile& profile, const CellGeometry& geometry);
};

std::span<const PresenterRow> presenter_table();
const PresenterRow& presenter_row(PresenterKind kind);
// The row of that short name, or null.
const PresenterRow* presenter_named(std::string_view name);

// The first row that fits; blocks when a multiplexer between the program and the terminal
// keeps images from it (`blocks_pixels`).
PresenterKind choose_presenter(const TerminalProfile& profile, const CellGeometry& geometry);

// The presenter of `kind` for the window, its cell size filled in from the answers.
std::unique_ptr<Presenter> make_presenter(PresenterKind kind, const TerminalProfile& profile,
                                          const CellGeometry& geometry);

}  // namespace vorline::terminal
