#pragma once
// The one record the whole run works on. The driver owns it; capture mode, the grab, the
// text commands and the file writer all take it by reference and keep nothing of their own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/pcx.h"

namespace vorline::converter {

// The selection box: 79 x 48 pixels, top-left corner held within 0..240 x 0..152 so the box
// never leaves the 320 x 200 screen. The drawn position is where the outline stands now.
struct CaptureBox {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t drawn_x = 0;
  std::int16_t drawn_y = 0;
};

inline constexpr std::int16_t kBoxWidth = 79;
inline constexpr std::int16_t kBoxHeight = 48;
inline constexpr std::int16_t kBoxMaxX = 240;
inline constexpr std::int16_t kBoxMaxY = 152;

inline constexpr int kGridRows = 24;
inline constexpr int kGridColumns = 79;
inline constexpr int kGridCells = kGridRows * kGridColumns;  // 1,896

// Brightness levels 0..31, row by row (cell index = row * 79 + column); each is a position
// in the CharRamp.
using LevelGrid = std::array<std::int8_t, kGridCells>;

inline constexpr int kRampSize = 32;
// Characters from sparse to dense; position 0, the space, never moves.
using CharRamp = std::array<char, kRampSize>;
inline constexpr std::string_view kInitialRamp = " ',!.%:+il|#?IOXgm*HQSUW$&0K8E@N";
static_assert(kInitialRamp.size() == kRampSize);

inline constexpr std::int16_t kMinDetail = 1;
inline constexpr std::int16_t kMaxDetail = 8;

// The bands of the last grab: the grey the palette shows each grabbed pixel in (0 ... 1, as
// sRGB), summed by band, and how many of the grabbed pixels each band holds.
struct BoxTones {
  std::array<double, 4> grey_sum{};
  std::array<int, 4> count{};
};

// A detail and a rotation of the ramp (presses of Right from the starting ramp, 0 ... 30).
struct CharacterChoice {
  std::int16_t detail = kMaxDetail;
  int rotation = 0;
  friend bool operator==(const CharacterChoice&, const CharacterChoice&) = default;
};

// What text mode's `A` changed, so that a second `A` can take it back: the choice before,
// the one it made, and whether the levels were reversed then.
struct CharacterUndo {
  CharacterChoice before;
  CharacterChoice fitted;
  bool reversed = false;
};

struct ProgramState {
  std::optional<std::string> image_path;   // first argument; absent when not given
  std::optional<std::string> output_path;  // second argument; absent when not given
  std::int16_t saved_mode = 0;             // the text screen to come back to
  std::int16_t detail = kMaxDetail;
  CaptureBox box;
  LevelGrid levels{};
  CharRamp ramp{};  // the working copy, changed by the rotations for the rest of the run
  BoxTones tones;   // of the last grab
  std::optional<CharacterUndo> character_undo;
  // What the first show of the picture drew; a later show that draws less has lost it.
  std::optional<kit::PcxDraw> first_show;
  // Said on the capture hint when the picture was not drawn whole (see picture_note).
  std::string picture_note;
  // Tab in capture mode turned the preview round (kit::Screen::preview_toggled); it stays so
  // for the rest of the run.
  bool preview_toggled = false;
};

// The working ramp as it is at program start.
CharRamp initial_ramp();

}  // namespace vorline::converter
