#include "terminal/presenters/presenter_table.h"

#include <array>

#include "terminal/presenters/block_presenter.h"
#include "terminal/presenters/kitty_presenter.h"
#include "terminal/presenters/sixel_presenter.h"

namespace vorline::terminal {
namespace {

// Sixel with fewer colour registers than the palette would need dithering; an unknown
// number (0) is taken as enough.
bool enough_registers(const GraphicsCaps& caps) {
  return caps.colour_registers == 0 || caps.colour_registers >= 256;
}

const std::array kTable = {
    PresenterRow{PresenterKind::kKitty, "kitty graphics",
                 [](const GraphicsCaps& caps, const CellGeometry& g) {
                   return caps.kitty_graphics && KittyPresenter::layout_for(g).scale.fits();
                 },
                 [](const GraphicsCaps&, const CellGeometry& g) -> std::unique_ptr<Presenter> {
                   auto p = std::make_unique<KittyPresenter>();
                   p->resize(g);
                   return p;
                 }},
    PresenterRow{
        PresenterKind::kSixel, "sixel",
        [](const GraphicsCaps& caps, const CellGeometry& g) {
          return caps.sixel && enough_registers(caps) &&
                 SixelPresenter::layout_for(g, caps.sixel_max_w, caps.sixel_max_h).scale.fits();
        },
        [](const GraphicsCaps& caps, const CellGeometry& g) -> std::unique_ptr<Presenter> {
          auto p = std::make_unique<SixelPresenter>(caps.sixel_max_w, caps.sixel_max_h);
          p->resize(g);
          return p;
        }},
    PresenterRow{PresenterKind::kBlocks, "text blocks",
                 [](const GraphicsCaps&, const CellGeometry&) { return true; },
                 [](const GraphicsCaps& caps, const CellGeometry& g) -> std::unique_ptr<Presenter> {
                   return std::make_unique<BlockPresenter>(g, caps.colours, caps.eight_backgrounds);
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
  return kTable.back();
}

PresenterKind choose_presenter(const GraphicsCaps& caps, bool pixels_pass,
                               const CellGeometry& geometry) {
  if (!pixels_pass) {
    return kTable.back().kind;
  }
  for (const PresenterRow& row : kTable) {
    if (row.fits(caps, geometry)) {
      return row.kind;
    }
  }
  return kTable.back().kind;
}

std::unique_ptr<Presenter> make_presenter(PresenterKind kind, const GraphicsCaps& caps,
                                          const CellGeometry& geometry) {
  return presenter_row(kind).make(caps, with_cell_pixels(geometry, caps));
}

}  // namespace vorline::terminal
