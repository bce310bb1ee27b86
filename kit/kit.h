#pragma once
// The operations the converter calls: video modes, the picture file, drawing, pixel reads,
// the keyboard, the clock and the console. They mean what they meant on the old PC; the
// device underneath is whatever shows the screen and delivers keys today.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/device.h"
#include "kit/keyboard.h"
#include "kit/mouse.h"
#include "kit/pcx.h"
#include "kit/pcx_show_cache.h"
#include "kit/screen.h"

namespace vorline::kit {

using PcxHeader = std::array<std::uint8_t, kPcxHeaderSize>;

class Kit {
 public:
  explicit Kit(Device& device);

  std::int16_t get_video_mode() const;
  void set_video_mode(std::int16_t mode);

  // Reads up to 128 bytes from the start of the file into `header`; only the first byte is
  // examined.
  PcxCheck check_pcx_header(const std::string& path, PcxHeader& header);
  // In a text mode it does nothing and reports the picture drawn.
  PcxDraw show_pcx(const std::string& path, int flags);
  // How much of its picture the last show in the graphics mode drew.
  const PcxShown& last_shown() const { return last_shown_; }

  void set_color(int color);
  void draw_box_xor(std::int16_t min_x, std::int16_t max_x, std::int16_t min_y, std::int16_t max_y);
  void clear_page();
  std::int16_t get_pixel(std::int16_t x, std::int16_t y) const;

  void install_key_handler(bool on);
  int key_down(int scan_code);
  int last_key();
  // The keys struck since the last call, with the modifiers down at each: for keys that
  // act once per press or repeat rather than for as long as they are held.
  const std::vector<Strike>& take_strikes();
  // Drops the strikes taken in so far without asking the device anything, so that it is
  // no question of a polling loop's pass.
  void forget_strikes() { keyboard_.take_strikes(strikes_); }

  // What the mouse did since the last call, in order, and where it is now.
  const std::vector<MouseInput>& take_mouse();
  const MouseState& mouse_state() const { return mouse_state_; }
  // Drops the mouse input taken in so far, as forget_strikes() does the strikes.
  void forget_mouse() { mouse_.clear(); }

  // Returns once the tick count has advanced by at least n (low 16 bits, modulo 65536).
  void wait_ticks(std::int16_t n);
  // The low 16 bits of the tick count, as the BIOS keeps it.
  std::uint16_t tick_count();

  // In a text mode: the ANSI erase-display sequence on standard output, which leaves the
  // text screen blank with the cursor home. Nothing in a graphics mode.
  void reset_screen();

  // Standard output as a text stream: every line feed becomes CR LF. The bytes are written
  // into the text screen as well, and both are out when the call returns.
  void print(std::string_view text);

  // The line of key hints shown beside the screen where there is room; a device never
  // draws it inside the screen.
  void set_hint(std::string_view hint);
  // The keys of the screen that comes next, shown with this one's where that one will have
  // no room for them.
  void set_next_hint(std::string_view hint);
  // The text shown beside the graphics screen where the window has room (Screen::preview),
  // and whether the user turned it round (Screen::preview_toggled).
  void set_preview(std::string_view text);
  void set_preview_toggled(bool toggled);
  // What the way out prints after reset_screen; shown in its place when the program is
  // stopped from outside. Line feeds become CR LF as in print().
  void set_exit_text(std::string_view text);

  // The user's clipboard, where the device reaches one: whether it does, and putting text
  // there (nothing where it does not).
  bool can_copy_text() { return device_.can_copy_text(); }
  // Whether the mouse's presses and drags on the graphics screen reach read_mouse().
  bool reports_mouse() { return device_.reports_mouse(); }
  void copy_text(std::string_view text) { device_.copy_text(text); }

  const Screen& screen() const { return screen_; }

 private:
  // Delivers pending keyboard bytes to the key handler.
  bool pump_keys();
  // The console's text stream: every line feed becomes CR LF.
  const std::string& console_bytes(std::string_view text);
  // Shows the screen if anything changed since it was last shown.
  void present_if_changed();
  // A poll of key `slot` (a scan code, or kLastKeySlot). A polling loop asks the same
  // questions pass after pass: when a question comes round again with nothing new, the
  // device sleeps until something the loop can see may change: the next clock tick (if the
  // loop reads the clock), a key, the end of a key's hold or a new window size. The rest of the
  // pass then runs without sleeping, so what a key starts is not held up by the polls after it.
  void poll(int slot);
  static constexpr int kLastKeySlot = 256;
  static constexpr int kStrikesSlot = 257;
  static constexpr int kMouseSlot = 258;

  Device& device_;
  Screen screen_;
  Keyboard keyboard_;
  std::vector<std::uint8_t> key_bytes_;
  bool changed_ = true;
  std::vector<Strike> strikes_;
  std::vector<MouseInput> mouse_;        // come since the last take_mouse()
  std::vector<MouseInput> mouse_taken_;  // what the last take_mouse() gave
  MouseState mouse_state_;
  std::bitset<kMouseSlot + 1> asked_since_sleep_;
  // The loop looked at the clock (tick_count, wait_ticks) since the last sleep in poll().
  bool clock_read_since_sleep_ = false;
  std::string console_buffer_;
  // The picture of the last show, for the next show of the same unchanged file.
  PcxShowCache shown_;
  PcxShown last_shown_;
};

}  // namespace vorline::kit
