// A whole grab: the picture drawn afresh from a 320 x 200 file, 24 x 79 pixels read back as
// levels, the page cleared, the text mode restored and the text picture printed, on the
// simulated machine. Two cases: right after Enter in capture mode (the graphics mode is
// still on) and after a detail change (the graphics mode is set first).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "converter/program_state.h"
#include "converter/text_picture.h"
#include "kit/kit.h"
#include "kit/pcx_writer.h"
#include "kit/sim_device.h"

namespace {

namespace converter = vorline::converter;
namespace kit = vorline::kit;

// A shaded picture with a textured part, so the file holds both long runs and short ones.
std::string write_picture_file() {
  kit::PcxPicture p;
  p.width = 320;
  p.height = 200;
  p.indices.resize(320 * 200);
  std::uint32_t noise = 2024;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      noise = noise * 1103515245u + 12345u;
      int v = (x / 2 + y / 3) & 0xFF;
      if ((x / 40 + y / 40) % 2 == 1) v = (v + static_cast<int>((noise >> 16) & 0x3F)) & 0xFF;
      p.indices[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(v);
    }
  }
  p.palette = kit::grey_palette();
  const std::vector<std::uint8_t> bytes = kit::encode_pcx(p);

  std::string templ = "/tmp/vorline-bench-grab-XXXXXX";
  const int fd = ::mkstemp(templ.data());
  if (fd >= 0) ::close(fd);
  std::ofstream out(templ, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return templ;
}

// The picture file for the whole run, removed at exit.
struct PictureFile {
  std::string path = write_picture_file();
  ~PictureFile() { ::unlink(path.c_str()); }
};

// The simulated device keeps every console byte; a fresh machine now and then keeps the
// memory flat over millions of grabs.
struct Machine {
  kit::SimDevice device;
  kit::Kit kit{device};
};

void BM_Grab(benchmark::State& st) {
  const bool from_graphics = st.range(0) != 0;
  static const PictureFile file;
  converter::ProgramState state;
  state.image_path = file.path;
  state.ramp = converter::initial_ramp();
  state.saved_mode = kit::kColorTextMode;
  state.box.x = 120;
  state.box.y = 76;

  auto machine = std::make_unique<Machine>();
  std::int64_t since_fresh = 0;
  for (auto _ : st) {
    if (++since_fresh == 512) {
      st.PauseTiming();
      machine = std::make_unique<Machine>();
      since_fresh = 0;
      st.ResumeTiming();
    }
    if (from_graphics) {
      st.PauseTiming();
      machine->kit.set_video_mode(kit::kGraphicsMode);  // as capture mode leaves it
      st.ResumeTiming();
    }
    converter::grab_levels(state, machine->kit);
    benchmark::DoNotOptimize(state.levels.data());
  }
  st.SetLabel(from_graphics ? "after Enter (graphics mode on)" : "after a detail change");
}
BENCHMARK(BM_Grab)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
