// Prints what the block presenter sends, at each colour depth (24-bit, 256, 16): bytes for a full
// frame, bytes for each one-pixel move of the capture box (mean and largest over a walk right,
// down, left and up), and the CPU time of a full redraw and of a move. Pictures: random indices
// (the worst case for the diff), one flat colour, a smooth grey photo-like gradient, and any PCX
// files named on the command line.
//
//   measure_blocks [picture.pcx ...]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kit/palette.h"
#include "kit/pcx.h"
#include "kit/screen.h"
#include "terminal/presenters/block_presenter.h"
#include "tools/common/measure_pictures.h"

namespace {

using vorline::kit::Screen;
using vorline::measure::blank;
using vorline::measure::box;
using vorline::measure::flat;
using vorline::measure::move_box;
using vorline::measure::noisy;
using vorline::measure::Picture;
using vorline::terminal::BlockPresenter;
using vorline::terminal::CellGeometry;
using vorline::terminal::ColourDepth;

constexpr int kW = vorline::kit::kScreenWidth;
constexpr int kH = vorline::kit::kScreenHeight;

// A grey ramp palette and a soft diagonal gradient with some grain, like a scanned photo.
Picture smooth() {
  Screen s = blank();
  vorline::kit::Palette pal{};
  for (std::size_t i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i / 4);
    pal[i] = {v, v, v};
  }
  s.set_palette(pal);
  std::mt19937 rng(2);
  std::vector<std::uint8_t> row(kW);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double v = 128 + 100 * std::sin(x / 40.0) * std::cos(y / 30.0) +
                       static_cast<double>(rng() % 9) - 4.0;
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    s.put_row(0, y, row);
  }
  return {"smooth", s};
}

double cpu_us(const auto& what, int times) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    what();
  }
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / times;
}

void measure(const Picture& picture, const CellGeometry& g, ColourDepth depth) {
  Screen s = picture.screen;
  int x = 80, y = 60;
  box(s, x, y);
  BlockPresenter presenter(g, depth);
  std::string out;
  presenter.draw(s, out);
  const std::size_t full = out.size();

  // A walk of 40 pixels in each direction, each step drawn as capture mode does; sideways
  // and up-down moves are counted apart, as they cost differently.
  struct Tally {
    std::size_t sum = 0, most = 0, count = 0;
    void add(std::size_t n) {
      sum += n;
      most = std::max(most, n);
      ++count;
    }
    double mean() const {
      return count ? static_cast<double>(sum) / static_cast<double>(count) : 0;
    }
  } across, upright;
  for (const auto& d : vorline::measure::kWalk) {
    for (int i = 0; i < vorline::measure::kWalkSteps; ++i) {
      move_box(s, x, y, d.dx, d.dy);
      out.clear();
      presenter.draw(s, out);
      (d.dx != 0 ? across : upright).add(out.size());
    }
  }

  // CPU: a full redraw forced by resize (rescale and every cell), and one move back and forth.
  const double full_us = cpu_us(
      [&] {
        presenter.resize(g);
        out.clear();
        presenter.draw(s, out);
      },
      200);
  bool there = false;
  const double move_us = cpu_us(
      [&] {
        move_box(s, x, y, there ? -1 : 1, 0);
        there = !there;
        out.clear();
        presenter.draw(s, out);
      },
      2000);

  char window[40];
  std::snprintf(
      window, sizeof window, "%dx%d%s", g.cols, g.rows,
      g.cell_px_w
          ? (" cell " + std::to_string(g.cell_px_w) + "x" + std::to_string(g.cell_px_h)).c_str()
          : "");
  const auto fit = presenter.picture_rect();
  std::printf("%-8s %-18s %-7s %4dx%-4d %9zu %7.0f %7zu %7.0f %7zu %9.0f %8.1f\n",
              picture.name.c_str(), window, colour_depth_name(depth), fit.width, fit.height, full,
              across.mean(), across.most, upright.mean(), upright.most, full_us, move_us);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Picture> pictures{noisy(), flat(), smooth()};
  for (int i = 1; i < argc; ++i) {
    Screen s = blank();
    if (vorline::kit::show_pcx_file(argv[i], s) != vorline::kit::PcxDraw::kDrawn) {
      std::fprintf(stderr, "measure_blocks: cannot show %s as a PCX picture\n", argv[i]);
      return 1;
    }
    pictures.push_back({argv[i], s});
  }
  const CellGeometry windows[] = {{80, 24, 0, 0},  {120, 40, 0, 0},  {200, 60, 0, 0},
                                  {80, 24, 8, 19}, {200, 60, 8, 19}, {400, 120, 0, 0}};
  std::printf("%-8s %-18s %-7s %9s %9s %7s %7s %7s %7s %9s %8s\n", "picture", "window", "colours",
              "sub-px", "full B", "x mean", "x max", "y mean", "y max", "full us", "move us");
  for (const Picture& p : pictures) {
    for (const CellGeometry& g : windows) {
      for (const ColourDepth depth : {ColourDepth::kDirect, ColourDepth::k256, ColourDepth::k16}) {
        measure(p, g, depth);
      }
    }
  }
  return 0;
}
