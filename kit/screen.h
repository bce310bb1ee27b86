#pragma once
// The display: the graphics screen (320 x 200 colour indices, the palette, the current
// colour), the 80 x 25 text screen and the video mode that says which of them is shown.
// Pure state; a device shows it, nothing here touches the OS.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/palette.h"
#include "kit/rect.h"
#include "kit/text_screen.h"

namespace vorline::kit {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
// The 320 x 200 screen filled a 4:3 monitor: the picture's shape as the user saw it, width
// over height, and so a pixel's height over its width, (3 / 200) / (4 / 320) = 1.2.
inline constexpr double kScreenAspect = 4.0 / 3.0;
inline constexpr double kPixelAspect = (3.0 * kScreenWidth) / (4.0 * kScreenHeight);
inline constexpr std::int16_t kGraphicsMode = 20;
inline constexpr std::int16_t kColorTextMode = 3;

// An inclusive rectangle drawn by exclusive-or, remembered so that a presenter can show
// outlines at any scale as a frame of their own.
struct Outline {
  Rect rect;  // from (min x, min y) to (max x, max y) as drawn; empty when max < min
  std::uint8_t color = 0;
  friend bool operator==(const Outline&, const Outline&) = default;
};

class Screen {
 public:
  Screen();

  std::int16_t mode() const { return mode_; }
  bool graphics() const { return mode_ == kGraphicsMode; }
  // Switches mode and resets the drawing state. Mode 20 clears every pixel to index 0 and
  // loads the default palette; any other number is the text screen, brought back blank with
  // the cursor in the top-left corner.
  void set_mode(std::int16_t mode);
  // Counts set_mode calls and text-page clears, so a device can tell that a screen was
  // brought back blank even when the mode number did not change.
  std::uint32_t mode_epoch() const { return mode_epoch_; }
  // The text page was cleared with the cursor in the top-left corner.
  void note_text_cleared() { ++mode_epoch_; }

  std::uint8_t color() const { return color_; }
  void set_color(int color) { color_ = static_cast<std::uint8_t>(color & 0xFF); }

  // One-pixel outline by exclusive-or with the current colour, clipped row by row.
  void draw_box_xor(std::int16_t min_x, std::int16_t max_x, std::int16_t min_y, std::int16_t max_y);
  // Every pixel to index 0; palette untouched. Outlines are gone with the pixels. In a text
  // mode: every cell a space, the cursor where it is.
  void clear_page();

  // Colour index at (x, y); 0 outside the screen.
  std::int16_t get_pixel(int x, int y) const;
  // Writes a run of colour indices on row y from column x, clipped to the screen.
  void put_row(int x, int y, std::span<const std::uint8_t> indices);

  std::span<const std::uint8_t> pixels() const { return pixels_; }
  const Palette& palette() const { return palette_; }
  void set_palette(const Palette& palette);

  // Outlines now on the screen: drawn an odd number of times since the last clear.
  const std::vector<Outline>& outlines() const { return outlines_; }

  // The text screen, which console output writes into.
  const TextScreen& text() const { return text_; }
  TextScreen& text() { return text_; }

  // A line of key hints that a device shows beside the screen, never on it, where the window
  // has room for it. Empty: none.
  const std::string& hint() const { return hint_; }
  void set_hint(std::string_view hint) { hint_.assign(hint); }
  // The keys of the screen that comes next, for a device whose window will have no room for
  // that screen's own hints: shown on a row of their own below this screen's. Empty: none.
  const std::string& next_hint() const { return next_hint_; }
  void set_next_hint(std::string_view hint) { next_hint_.assign(hint); }
  // What the program would make of the screen as it is now, as lines of text ended by "\n",
  // for a device to show beside the graphics screen where the window has room (or over it,
  // when `preview_toggled`). Never drawn into the screen itself. Empty: none.
  const std::string& preview() const { return preview_; }
  void set_preview(std::string_view text) { preview_.assign(text); }
  // The user asked to have the preview the other way round from how the window would show
  // it: hidden where it has room beside the picture, shown over the picture where not.
  bool preview_toggled() const { return preview_toggled_; }
  void set_preview_toggled(bool toggled) { preview_toggled_ = toggled; }

 private:
  void xor_pixel(int x, int y);
  // Index of an on-screen pixel in pixels_.
  static std::size_t offset(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }

  std::int16_t mode_ = kColorTextMode;
  std::uint32_t mode_epoch_ = 0;
  std::uint8_t color_ = 0;
  std::array<std::uint8_t, std::size_t{kScreenWidth} * kScreenHeight> pixels_{};
  Palette palette_{};
  std::vector<Outline> outlines_;
  TextScreen text_;
  std::string hint_;
  std::string next_hint_;
  std::string preview_;
  bool preview_toggled_ = false;
};

}  // namespace vorline::kit
