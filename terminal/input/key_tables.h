#pragma once
// Which key each legacy form names: the byte, the final letter of CSI and SS3 sequences,
// the number of `CSI n ~`. Keys as terminal/input/scan_codes.h numbers them; 0 for none.

#include <cstdint>

namespace vorline::terminal {

// `CSI n ~` (legacy and kitty): Home, Insert, Delete, End, the page keys, F1 ... F12.
std::uint32_t tilde_key(int n);
// CSI or SS3 with a letter as the final byte: the arrows, Home, End, keypad 5, F1, F2, F4.
std::uint32_t letter_key(char f);
// SS3 forms: the letters, F3 (SS3 R; CSI R is a cursor report), the application keypad.
std::uint32_t ss3_key(char f);
// A byte that is a key by itself: ASCII, Enter, Tab, Backspace, Ctrl with a letter.
std::uint32_t byte_key(unsigned char b);
// Whether such a byte is typed with Ctrl held: the control characters that Ctrl with a key
// types (0x03 is Ctrl-C), but not Enter, Tab, Backspace and ESC, which have keys of their
// own, nor printable bytes.
bool byte_has_ctrl(unsigned char b);

}  // namespace vorline::terminal
