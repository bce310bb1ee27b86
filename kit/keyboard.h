#pragma once
// Key states kept the way a PC keyboard handler keeps them: one byte a scan code, fed by the
// bytes the keyboard sends.

#include <array>
#include <cstdint>

namespace vorline::kit {

namespace scan {
inline constexpr int kEsc = 1;
inline constexpr int kQ = 16;
inline constexpr int kEnter = 28;
inline constexpr int kA = 30;
inline constexpr int kC = 46;  // also Ctrl-C, which a terminal sends as C with Ctrl held
inline constexpr int kN = 49;
inline constexpr int kSpace = 57;
inline constexpr int kUp = 72;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kDown = 80;
// Top bit of a keyboard byte: the key was released.
inline constexpr std::uint8_t kReleaseBit = 0x80;
}  // namespace scan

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

 private:
  bool installed_ = false;
  std::array<std::uint8_t, 128> down_{};
  std::uint8_t last_key_ = 0;
};

}  // namespace vorline::kit
