#pragma once
// Text for a terminal that takes no UTF-8 (an 8-bit or ASCII locale): there the bytes
// 0x80-0x9f are control characters (0x84 moves the cursor down, 0x96 protects what follows
// from erasing), so no byte above 0x7f may reach it.

#include <string>
#include <string_view>

namespace vorline::terminal {

// `text` with each character outside ASCII (a UTF-8 sequence, or any other byte above 0x7f)
// shown as one '?'.
std::string ascii_only(std::string_view text);

}  // namespace vorline::terminal
