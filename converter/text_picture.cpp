#include "converter/text_picture.h"

#include <algorithm>
#include <cstddef>

#include "converter/key_hints.h"
#include "converter/picture_show.h"

namespace vorline::converter {

namespace {
// A colour index gives only four steps: 0..63, 64..127, 128..191, 192..255.
constexpr int kIndicesPerStep = 64;
constexpr int kTopLevel = kRampSize - 1;  // 31

// The grey a colour register shows, 0 ... 1: the Rec. 709 weights on the channels as they
// are encoded, near enough for the grey palettes pictures for text art have.
double shown_grey(kit::Rgb6 colour) {
  return (0.2126 * kit::widen6(colour.r) + 0.7152 * kit::widen6(colour.g) +
          0.0722 * kit::widen6(colour.b)) /
         255.0;
}
}  // namespace

bool grab_levels(ProgramState& state, kit::Kit& kit) {
  // After Enter in capture mode the graphics mode is still on and is not set again; after
  // a detail change the text screen is on, and setting the mode clears the old picture.
  if (kit.get_video_mode() != kit::kGraphicsMode) {
    kit.set_video_mode(kit::kGraphicsMode);
  }
  // Drawn afresh, so neither the outline nor anything earlier on the screen is read.
  if (!show_picture(state, kit)) {
    kit.set_video_mode(state.saved_mode);
    return false;
  }

  read_box_levels(kit, state.box, state.detail, state.levels, state.tones);

  kit.clear_page();
  kit.set_video_mode(state.saved_mode);
  kit.set_hint(text_hint(state, TextNote::kNone, kit.can_copy_text()));
  print_text_image(state, kit);
  return true;
}

void read_box_levels(const kit::Kit& kit, const CaptureBox& box, std::int16_t detail,
                     LevelGrid& levels, BoxTones& tones) {
  const kit::Palette& palette = kit.screen().palette();
  tones = BoxTones{};
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      const int p = kit.get_pixel(static_cast<std::int16_t>(box.x + c),
                                  static_cast<std::int16_t>(box.y + 2 * r));
      // The quotient first, then the detail: not p * detail / 64.
      const int band = p / kIndicesPerStep;
      const int level = band * detail;
      const kit::Rgb6 colour = palette[static_cast<std::size_t>(p) & 0xFF];
      tones.grey_sum[static_cast<std::size_t>(band) & 3] += shown_grey(colour);
      ++tones.count[static_cast<std::size_t>(band) & 3];
      levels[static_cast<std::size_t>(r * kGridColumns + c)] = static_cast<std::int8_t>(level);
    }
  }
}

void reverse_levels(ProgramState& state) {
  for (std::int8_t& v : state.levels) {
    v = static_cast<std::int8_t>(kTopLevel - v);
  }
}

void rotate_ramp_left(ProgramState& state) {
  std::rotate(state.ramp.begin() + 1, state.ramp.begin() + 2, state.ramp.end());
}

void rotate_ramp_right(ProgramState& state) {
  std::rotate(state.ramp.begin() + 1, state.ramp.end() - 1, state.ramp.end());
}

std::string render_text_image(const ProgramState& state, std::string_view line_end) {
  return render_levels(state.levels, state.ramp, line_end);
}

std::string render_levels(const LevelGrid& levels, const CharRamp& ramp,
                          std::string_view line_end) {
  std::string text;
  text.reserve(static_cast<std::size_t>(kGridRows) *
               (static_cast<std::size_t>(kGridColumns) + line_end.size()));
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      const std::int8_t level = levels[static_cast<std::size_t>(r * kGridColumns + c)];
      // Levels stay within 0..31 by construction; the mask keeps a stray value in the ramp.
      text.push_back(ramp[static_cast<std::size_t>(level) & (kRampSize - 1)]);
    }
    text.append(line_end);
  }
  return text;
}

void print_text_image(const ProgramState& state, kit::Kit& kit) {
  // One print call for the whole picture: the same bytes as one call per character, and a
  // reprint reaches the screen in one piece.
  kit.print(render_text_image(state, "\n"));
}

}  // namespace vorline::converter
