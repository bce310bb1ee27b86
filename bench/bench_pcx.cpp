// Drawing PCX pictures: from memory and from a file, for a picture the size of the screen
// and for larger ones, of which only the top-left 320 x 200 pixels are shown. Reading stops
// after the last shown row, so a large file costs the small one's time plus passing over
// the unshown part of 200 lines: the most for a wide picture without runs (8000 x 6000,
// 1.6 MB to pass over).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/pcx.h"
#include "kit/pcx_writer.h"
#include "kit/screen.h"

namespace {

using vorline::kit::PcxPicture;

// A photograph-like mixture: smooth shading (long runs) with a textured part (short runs
// and literal bytes), in the grey palette.
std::vector<std::uint8_t> encoded_picture(int width, int height) {
  PcxPicture p;
  p.width = width;
  p.height = height;
  p.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      int v = (x / 6 + y / 4) & 0xFF;
      if ((x / 64 + y / 64) % 2 == 1) {
        v = (v + static_cast<int>((noise >> 16) & 0x1F)) & 0xFF;
      }
      p.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
    }
  }
  p.palette = vorline::kit::grey_palette();
  return vorline::kit::encode_pcx(p);
}

// No two neighbours alike and no index above 191: one byte a pixel, no count bytes.
std::vector<std::uint8_t> encoded_without_runs(int width, int height) {
  PcxPicture p;
  p.width = width;
  p.height = height;
  p.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      p.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(((x + y) * 7) % 192);
    }
  }
  p.palette = vorline::kit::grey_palette();
  return vorline::kit::encode_pcx(p);
}

const std::vector<std::uint8_t>& picture(int which) {
  static const std::vector<std::uint8_t> small = encoded_picture(320, 200);
  static const std::vector<std::uint8_t> large = encoded_picture(2000, 1500);
  if (which == 2) {
    static const std::vector<std::uint8_t> wide = encoded_without_runs(8000, 6000);
    return wide;
  }
  return which == 0 ? small : large;
}

void label(benchmark::State& state) {
  static const char* const kLabels[] = {"320x200", "2000x1500", "8000x6000 without runs"};
  state.SetLabel(kLabels[state.range(0)]);
}

void BM_DrawPcx(benchmark::State& state) {
  const auto& file = picture(static_cast<int>(state.range(0)));
  vorline::kit::Screen screen;
  screen.set_mode(vorline::kit::kGraphicsMode);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    benchmark::DoNotOptimize(vorline::kit::draw_pcx(file, screen));
    benchmark::ClobberMemory();
  }
  label(state);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DrawPcx)->Arg(0)->Arg(1)->Arg(2);

// The file is written once per benchmark run to a temporary file; the page cache holds it,
// so this measures the calls and the decoding, not the disk.
void BM_ShowPcxFile(benchmark::State& state) {
  const auto& file = picture(static_cast<int>(state.range(0)));
  char path[] = "/tmp/vorline_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("cannot create a temporary file");
    return;
  }
  const bool written = ::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
  ::close(fd);
  if (!written) {
    ::unlink(path);
    state.SkipWithError("cannot write the temporary file");
    return;
  }
  vorline::kit::Screen screen;
  screen.set_mode(vorline::kit::kGraphicsMode);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    benchmark::DoNotOptimize(vorline::kit::show_pcx_file(path, screen));
    benchmark::ClobberMemory();
  }
  ::unlink(path);
  label(state);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ShowPcxFile)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
