// A full redraw of the graphics screen by each presenter, as after a resize or a stop and
// SIGCONT, in windows from an ordinary one to the largest a terminal can report, and with
// cells as large as a terminal's report is believed. Each redraw should stay near 50 ms or
// less whatever the window: pixel presenters draw at most kMaxDrawnPx each way, the blocks
// at most 1000 x 500 cells.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/palette.h"
#include "kit/screen.h"
#include "terminal/presenters/presenter_table.h"

namespace {

namespace kit = vorline::kit;
namespace terminal = vorline::terminal;

// A shaded picture with texture, and the capture box on it; or, with `noise`, a picture in
// which no pixel matches its neighbours (the hardest for the compressed forms).
kit::Screen picture(bool noise = false) {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  kit::Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>((i * 3) % 64),
                  static_cast<std::uint8_t>((i * 7) % 64)};
  }
  s.set_palette(palette);
  std::vector<std::uint8_t> row(kit::kScreenWidth);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      row[static_cast<std::size_t>(x)] =
          noise ? static_cast<std::uint8_t>(((x + y) * 7) % 192)
                : static_cast<std::uint8_t>((x / 2 + y / 3 + (x * y) % 7) & 0xFF);
    }
    s.put_row(0, y, row);
  }
  s.draw_box_xor(10, 90, 10, 60);
  return s;
}

// A terminal that draws every way the table knows: each row makes its presenter from it.
terminal::TerminalProfile draws_everything() {
  terminal::TerminalProfile p;
  p.answers.kitty_graphics = true;
  p.answers.sixel = true;
  p.quirks.inline_images = true;
  p.colours = terminal::ColourDepth::kDirect;
  return p;
}

// Arguments: the presenter's row in the table, columns, rows, cell width, cell height, and 1 for
// the noise picture.
void BM_FullRedraw(benchmark::State& state) {
  const kit::Screen screen = picture(state.range(5) != 0);
  const terminal::CellGeometry g{static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
                                 static_cast<int>(state.range(3)),
                                 static_cast<int>(state.range(4))};
  const terminal::PresenterRow& row =
      terminal::presenter_table()[static_cast<std::size_t>(state.range(0))];
  const terminal::TerminalProfile profile = draws_everything();
  state.SetLabel(row.name);
  std::string out;
  for (auto _ : state) {
    auto p = row.make(profile, g);
    out.clear();
    p->draw(screen, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

void windows(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind < static_cast<int>(terminal::presenter_table().size()); ++kind) {
    b->Args({kind, 100, 40, 10, 20, 0});       // an ordinary window
    b->Args({kind, 160, 50, 10, 20, 1});       // a larger one, the hardest picture
    b->Args({kind, 384, 140, 10, 20, 0});      // a 4K screen
    b->Args({kind, 1000, 1000, 10, 20, 0});    // larger than any screen
    b->Args({kind, 65535, 65535, 10, 20, 0});  // the largest a window can report
    b->Args({kind, 100, 40, 400, 400, 0});     // cells near the largest believed
  }
}

BENCHMARK(BM_FullRedraw)->Apply(windows)->Unit(benchmark::kMillisecond);

}  // namespace
