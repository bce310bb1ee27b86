#include "terminal/input/key_tables.h"

#include "terminal/input/scan_codes.h"

namespace vorline::terminal {

// The numbers of the VT220 editing and function keys, with gaps where DEC left them.
std::uint32_t tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return key::kHome;
    case 2:
      return key::kInsert;
    case 3:
      return key::kDelete;
    case 4:
    case 8:
      return key::kEnd;
    case 5:
      return key::kPageUp;
    case 6:
      return key::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return key::kF1 + static_cast<std::uint32_t>(n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return key::kF1 + static_cast<std::uint32_t>(n - 12);
    case 23:
    case 24:
      return key::kF1 + static_cast<std::uint32_t>(n - 13);
    case 57427:
      return key::kKpBegin;
    default:
      return 0;
  }
}

// Keys sent as CSI or SS3 with a letter as the final byte.
std::uint32_t letter_key(char f) {
  switch (f) {
    case 'A':
      return key::kUp;
    case 'B':
      return key::kDown;
    case 'C':
      return key::kRight;
    case 'D':
      return key::kLeft;
    case 'E':
      return key::kKpBegin;
    case 'F':
      return key::kEnd;
    case 'H':
      return key::kHome;
    case 'P':
      return key::kF1;
    case 'Q':
      return key::kF1 + 1;
    case 'S':
      return key::kF1 + 3;
    default:
      return 0;
  }
}

// SS3 forms: the letters above (F3 is SS3 R here, where CSI R would be a cursor report),
// and the keypad in application keypad mode.
std::uint32_t ss3_key(char f) {
  if (f == 'R') {
    return key::kF1 + 2;
  }
  if (f == 'M') {
    return key::kKpEnter;
  }
  if (f >= 'p' && f <= 'y') {
    return key::kKp0 + static_cast<std::uint32_t>(f - 'p');
  }
  switch (f) {
    case 'j':
      return key::kKpMultiply;
    case 'k':
      return key::kKpAdd;
    case 'l':
      return key::kKpSeparator;
    case 'm':
      return key::kKpSubtract;
    case 'n':
      return key::kKpDecimal;
    case 'o':
      return key::kKpDivide;
    case 'X':
      return key::kKpEqual;
    default:
      return letter_key(f);
  }
}

// A byte that is a key by itself.
std::uint32_t byte_key(unsigned char b) {
  switch (b) {
    case '\r':
    case '\n':
      return key::kEnter;
    case '\t':
      return key::kTab;
    case 0x08:
    case 0x7F:
      return key::kBackspace;
    case 0x00:
      return key::kSpace;  // Ctrl-Space
    case 0x1C:
      return '\\';
    case 0x1D:
      return ']';
    case 0x1E:
      return '6';
    case 0x1F:
      return '-';
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) {
    return static_cast<std::uint32_t>('a' + b - 1);  // Ctrl+letter
  }
  return b;
}

bool byte_has_ctrl(unsigned char b) {
  return b < 0x20 && b != '\r' && b != '\n' && b != '\t' && b != 0x08 && b != 0x1B;
}

}  // namespace vorline::terminal
