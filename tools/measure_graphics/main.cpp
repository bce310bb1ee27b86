// Prints what the presenters of the table (terminal/presenters/presenter_table.h) send and
// how long they take:
//  - for each presenter and window: bytes and CPU time of the first full frame, and bytes
//    and CPU time per one-pixel move of the capture box (mean and largest over a walk of 40
//    moves right, down, left and up, the box drawn and erased by xor as capture mode does);
//  - the time to encode one full 960 x 720 sixel frame (3 across, 3.6 down), best and median
//    of 50.
// Pictures: random indices (the worst case), one flat colour, and any PCX files named on
// the command line.
//
//   measure_graphics [picture.pcx ...]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/pcx.h"
#include "kit/screen.h"
#include "terminal/encoders/sixel_encoder.h"
#include "terminal/presenters/presenter.h"
#include "terminal/presenters/presenter_table.h"
#include "tools/common/measure_pictures.h"

namespace {

using vorline::kit::Screen;
using vorline::measure::blank;
using vorline::measure::box;
using vorline::measure::flat;
using vorline::measure::move_box;
using vorline::measure::noisy;
using vorline::measure::Picture;
using vorline::terminal::CellGeometry;
using vorline::terminal::Presenter;
using vorline::terminal::PresenterRow;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Window {
  const char* what;
  CellGeometry geometry;
};

// A terminal that draws every way the table knows, in 24-bit colour: each row makes its
// presenter from it.
vorline::terminal::TerminalProfile draws_everything() {
  vorline::terminal::TerminalProfile p;
  p.answers.kitty_graphics = true;
  p.answers.sixel = true;
  p.quirks.inline_images = true;
  p.colours = vorline::terminal::ColourDepth::kDirect;
  return p;
}

void measure_presenter(const PresenterRow& row, const Window& win, const Picture& pic) {
  const std::unique_ptr<Presenter> p = row.make(draws_everything(), win.geometry);
  Screen s = pic.screen;
  int x = 100;
  int y = 60;
  box(s, x, y);
  std::string out;
  auto t0 = Clock::now();
  p->draw(s, out);
  const double full_ms = ms_since(t0);
  const std::size_t full = out.size();

  std::size_t total = 0;
  std::size_t largest = 0;
  double total_ms = 0;
  double largest_ms = 0;
  int moves = 0;
  for (const auto& st : vorline::measure::kWalk) {
    for (int i = 0; i < vorline::measure::kWalkSteps; ++i) {
      t0 = Clock::now();
      move_box(s, x, y, st.dx, st.dy);
      out.clear();
      p->draw(s, out);
      const double ms = ms_since(t0);
      total += out.size();
      largest = std::max(largest, out.size());
      total_ms += ms;
      largest_ms = std::max(largest_ms, ms);
      ++moves;
    }
  }
  std::printf(
      "%-6s %-22s %-14s full %8zu B %7.2f ms | move mean %7.0f B max %7zu B, "
      "%6.3f ms (max %6.3f)\n",
      row.name, win.what, pic.name.c_str(), full, full_ms, static_cast<double>(total) / moves,
      largest, total_ms / moves, largest_ms);
}

void measure_sixel_encode(const Picture& pic) {
  vorline::terminal::SixelEncoder enc;
  std::string out;
  std::vector<double> times;
  for (int i = 0; i < 50; ++i) {
    out.clear();
    const auto t0 = Clock::now();
    enc.encode(pic.screen.pixels(), pic.screen.palette(), {3, 18, 5}, {0, 0, 960, 720}, out);
    times.push_back(ms_since(t0));
  }
  std::sort(times.begin(), times.end());
  std::printf("sixel encode 960x720 %-14s %8zu B  best %6.3f ms  median %6.3f ms\n",
              pic.name.c_str(), out.size(), times.front(), times[times.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Picture> pictures;
  pictures.push_back(noisy());
  pictures.push_back(flat());
  for (int i = 1; i < argc; ++i) {
    Screen s = blank();
    if (vorline::kit::show_pcx_file(argv[i], s) != vorline::kit::PcxDraw::kDrawn) {
      std::fprintf(stderr, "measure_graphics: cannot show %s\n", argv[i]);
      return 1;
    }
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    pictures.push_back({name, s});
  }

  const Window windows[] = {
      {"100x40 of 8x19 (kitty)", {100, 40, 8, 19}}, {"100x35 of 10x20", {100, 35, 10, 20}},
      {"120x50 of 10x20", {120, 50, 10, 20}},       {"160x50 of 10x20", {160, 50, 10, 20}},
      {"200x60 of 9x21", {200, 60, 9, 21}},
  };
  for (const PresenterRow& row : vorline::terminal::presenter_table()) {
    for (const Window& w : windows) {
      for (const Picture& pic : pictures) {
        measure_presenter(row, w, pic);
      }
    }
  }
  for (const Picture& pic : pictures) {
    measure_sixel_encode(pic);
  }
  return 0;
}
