#pragma once
// Key states kept the way a PC keyboard handler keeps them: one byte a scan code, fed by the
// bytes the keyboard sends.

#include <array>
#include <cstdint>
#include <vector>

namespace vorline::kit {

namespace scan {
inline constexpr int kEsc = 1;
inline constexpr int kTab = 15;
inline constexpr int kQ = 16;
inline constexpr int kEnter = 28;
inline constexpr int kCtrl = 29;  // either Ctrl: the right one only adds the 224 prefix
inline constexpr int kA = 30;
inline constexpr int kLeftShift = 42;
inline constexpr int kC = 46;  // also Ctrl-C, which a terminal sends as C with Ctrl held
inline constexpr int kN = 49;
inline constexpr int kRightShift = 54;
inline constexpr int kSpace = 57;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
// Top bit of a keyboard byte: the key was released.
inline constexpr std::uint8_t kReleaseBit = 0x80;
}  // namespace scan

// One make code as it came (a press, or a typematic repeat, which sends the make code
// again), with the modifiers that were down at that moment. Keys that act once per stroke
// read these, so a stroke is neither lost nor counted twice however the program's passes
// fall between the bytes.
struct Strike {
  std::uint8_t code = 0;
  bool shift = false;
  bool ctrl = false;
  friend bool operator==(const Strike&, const Strike&) = default;
};

class Keyboard {
 public:
  // On clears every key state and the last key and starts taking bytes; a second on does
  // nothing. Off stops taking bytes; an off without an on does nothing.
  void install(bool on);
  bool installed() const { return installed_; }

  // One byte from the keyboard: low 7 bits the scan code, top bit a release. The cursor
  // block's prefix 224 therefore counts as a release of scan code 96. Ignored unless installed.
  void feed(std::uint8_t byte);

  // 1 while held, 0 otherwise; only the low 8 bits of the argument count, and codes 128 and
  // above are never held.
  int key_down(int scan_code) const;
  // Scan code of the latest press since the takeover, 0 if none.
  int last_key() const { return last_key_; }
  // Moves the strikes since the last take to `out` (cleared first), oldest first. At most
  // kMaxStrikes are kept between takes; further ones are dropped, as a full keyboard
  // buffer dropped keys.
  void take_strikes(std::vector<Strike>& out);
  static constexpr std::size_t kMaxStrikes = 64;

 private:
  std::vector<Strike> strikes_;
  bool installed_ = false;
  std::array<std::uint8_t, 128> down_{};
  std::uint8_t last_key_ = 0;
};

}  // namespace vorline::kit
