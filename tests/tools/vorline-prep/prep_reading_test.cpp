// vorline-prep's picture as vorline reads it: prepared, drawn by the kit, grabbed by the
// converter under the box, and the text scored against the part of the source under the
// box. Built where the scorer is.

#ifdef VORLINE_TEXTART_SCORE

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/program_state.h"
#include "converter/text_picture.h"
#include "image.h"
#include "kit/kit.h"
#include "kit/pcx_writer.h"
#include "kit/sim_device.h"
#include "prepare.h"
#include "score.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;

// 320 x 240 (4:3, so it fills the screen, a source row being 5/6 of a screen row): a faint
// sky brightening downwards over the top half, over a dark ground; on the right a lit face
// with two dark eyes and a dark mouth, on the left a grey post.
RgbaImage scene() {
  RgbaImage image{320, 240, {}};
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      double v = y < 120 ? 0.62 + 0.10 * y / 120.0 : 0.18 + 0.04 * std::sin(x / 7.0);
      const double fx = (x - 230) / 48.0;
      const double fy = (y - 110) / 60.0;
      if (fx * fx + fy * fy < 1.0) {
        v = 0.85 - 0.15 * fy;
        const bool eye = std::hypot(x - 212, y - 95) < 7 || std::hypot(x - 248, y - 95) < 7;
        const bool mouth = std::abs(y - 135) < 4 && std::abs(x - 230) < 18;
        if (eye || mouth) v = 0.25;
      }
      if (x > 40 && x < 60 && y > 60) v = 0.45;
      const auto level = static_cast<std::uint8_t>(std::lround(255.0 * v));
      image.rgba.insert(image.rgba.end(), {level, level, level, 255});
    }
  }
  return image;
}

// The text vorline shows for the box at (x, y) on the prepared picture.
std::string grab(const fs::path& pcx, std::int16_t x, std::int16_t y) {
  converter::ProgramState state;
  state.image_path = pcx.string();
  state.ramp = converter::initial_ramp();
  state.saved_mode = kit::kColorTextMode;
  state.box.x = x;
  state.box.y = y;
  kit::SimDevice device;
  kit::Kit kit(device);
  converter::grab_levels(state, kit);
  return converter::render_text_image(state, "\n");
}

struct ReadingCase {
  const char* what;
  std::int16_t x, y;  // the box on the screen
  double at_least;    // the score the placed tones reach
};

TEST(PrepReading, EveryBoxReadsBetterThanTheStretchedLevels) {
  const RgbaImage source = scene();
  const fs::path dir =
      fs::temp_directory_path() / ("vorline-prep-reading-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto write = [&dir](const char* name, const Adjustments& adjust, const RgbaImage& image) {
    const fs::path path = dir / name;
    const std::vector<std::uint8_t> bytes = kit::encode_pcx(prepare_picture(image, adjust));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  const fs::path placed = write("placed.pcx", {}, source);
  const fs::path stretched =
      write("stretched.pcx", {.tone = ToneMethod::kStretch, .bands = BandOrder::kIndex}, source);

  const ReadingCase cases[] = {
      // A smooth gradient as tall as the neighbourhood: the cuts rise with it, and the box
      // sees two tones where the stretch gave it one.
      {"the faint sky", 60, 10, 0.4},
      {"the face", 190, 60, 0.9},
      {"the post and the ground", 10, 120, 0.9},
      {"sky, face and ground", 150, 76, 0.9},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The box's 79 x 48 screen pixels are 79 x 57.6 source pixels.
    const kit::Rect region{c.x, static_cast<int>(std::lround(c.y * 1.2)), 79, 58};
    const textart::Score now = textart::score_text_art(grab(placed, c.x, c.y), source, region);
    const textart::Score before =
        textart::score_text_art(grab(stretched, c.x, c.y), source, region);
    ASSERT_TRUE(now.value && before.value) << now.error << before.error;
    EXPECT_GT(*now.value, c.at_least);
    EXPECT_GE(*now.value, *before.value);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_TEXTART_SCORE
