/*
 * Pairs each way of drawing with a test and a factory in one constant table, and looks rows up in
 * it. Choosing walks the rows from the top and stops at the first test that passes; making finds a
 * row by its kind and calls the factory. Both put the geometry through with_cell_pixels first, so
 * the test and the factory work from the same cell size. The last row is also the fallback of the
 * lookups by kind, so its place at the end matters.
 */
#include "terminal/presenters/presenter_table.h"

#include <array>

#include "terminal/presenters/block_presenter.h"
#include "terminal/presenters/iterm_presenter.h"
#include "terminal/presenters/kitty_presenter.h"
#include "terminal/presenters/sixel_presenter.h"

namespace vorline::terminal {
namespace {

// Sixel with fewer colour registers than the palette would need dithering; an unknown
// number (0) is taken as enough.
bool enough_registers(const TerminalAnswers& a) {
  // 16 registers are refused and 256 pass.
  return a.colour_registers == 0 || a.colour_registers >= 256;
}

// The order is the preference: a terminal that answers for both kitty graphics and sixel gets
// kitty when both layouts fit. The lambdas capture nothing, which lets them convert to the plain
// function pointers of PresenterRow.
const std::array kTable = {
    PresenterRow{PresenterKind::kKitty, "kitty graphics", "kitty",
                 [](const TerminalProfile& p, const CellGeometry& g) {
                   return p.answers.kitty_graphics && KittyPresenter::layout_for(g).scale.fits();
                 },
                 [](const TerminalProfile&, const CellGeometry& g) -> std::unique_ptr<Presenter> {
                   auto p = std::make_unique<KittyPresenter>();
                   // The constructor gets no geometry, so the presenter has to be sized before it
                   // is handed out.
                   p->resize(g);
                   return p;
                 }},
    PresenterRow{PresenterKind::kInlineImages, "iTerm2 inline images", "iterm",
                 [](const TerminalProfile& p, const CellGeometry& g) {
                   return p.quirks.inline_images && ItermPresenter::layout_for(g).scale.fits();
                 },
                 [](const TerminalProfile&, const CellGeometry& g) -> std::unique_ptr<Presenter> {
                   auto p = std::make_unique<ItermPresenter>();
                   p->resize(g);
                   return p;
                 }},
    PresenterRow{PresenterKind::kSixel, "sixel", "sixel",
                 [](const TerminalProfile& p, const CellGeometry& g) {
                   const TerminalAnswers& a = p.answers;
                   // The image limits go into the layout, so a terminal with a small maximum image
                   // can fail here although its window has room.
                   return a.sixel && enough_registers(a) &&
                          SixelPresenter::layout_for(g, a.sixel_max_w, a.sixel_max_h).scale.fits();
                 },
                 [](const TerminalProfile& p, const CellGeometry& g) -> std::unique_ptr<Presenter> {
                   // The same limits as in the test above, so that resize arrives at the layout
                   // that was found to fit.
                   auto s = std::make_unique<SixelPresenter>(
                       p.answers.sixel_max_w, p.answers.sixel_max_h,
                       p.quirks.sixel_keeps_under_unset ? SixelPieces::kChangedPixels
                                                        : SixelPieces::kWholeCells);
                   s->resize(g);
                   return s;
                 }},
    PresenterRow{PresenterKind::kBlocks, "text blocks", "blocks",
                 [](const TerminalProfile&, const CellGeometry&) { return true; },
                 [](const TerminalProfile& p, const CellGeometry& g) -> std::unique_ptr<Presenter> {
                   // Takes its geometry in the constructor, so no resize follows.
                   return std::make_unique<BlockPresenter>(g, p.colours, p.quirks.eight_backgrounds,
                                                           p.charset == CharacterSet::kUtf8,
                                                           p.quirks.font_block_glyphs);
                 }},
};

}  // namespace

std::span<const PresenterRow> presenter_table() { return kTable; }

const PresenterRow& presenter_row(PresenterKind kind) {
  for (const PresenterRow& row : kTable) {
    if (row.kind == kind) {
      return row;
    }
  }
  // A kind without a row gets the blocks row, so the reference is good for any value.
  return kTable.back();
}

const PresenterRow* presenter_named(std::string_view name) {
  for (const PresenterRow& row : kTable) {
    if (name == row.name) {
      // Points into the constant table, so it stays valid and the caller must not delete it.
      return &row;
    }
  }
  return nullptr;
}

PresenterKind choose_presenter(const TerminalProfile& profile, const CellGeometry& geometry) {
  // Comes before every test, so even a terminal that answered for kitty graphics gets blocks here.
  if (profile.quirks.blocks_pixels) {
    return kTable.back().kind;
  }
  const CellGeometry g = with_cell_pixels(geometry, profile);
  for (const PresenterRow& row : kTable) {
    if (row.fits(profile, g)) {
      return row.kind;
    }
  }
  return kTable.back().kind;
}

std::unique_ptr<Presenter> make_presenter(PresenterKind kind, const TerminalProfile& profile,
                                          const CellGeometry& geometry) {
  // The row's test is not asked again: a kind that was not chosen for this window may get a
  // presenter whose layout does not fit.
  return presenter_row(kind).make(profile, with_cell_pixels(geometry, profile));
}

}  // namespace vorline::terminal
