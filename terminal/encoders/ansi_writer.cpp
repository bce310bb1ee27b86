/*
 * Builds the byte sequences for colours and cursor moves; rows and columns come in zero-based and
 * go out one-based. colour_param_length() and absolute_length() count what put_colour_param() and
 * put_cursor_position() write, so costs can be compared before writing, and a change of spelling
 * has to be made in both. move_cursor() picks among the moves the caller allows and updates the
 * caller's Cursor to match.
 */
#include "terminal/encoders/ansi_writer.h"

#include <array>

namespace vorline::terminal::ansi {
namespace {

struct Decimal {
  char text[3];
  std::uint8_t length;
};

// Filled once, on the first call. Leading zeros are left out, so 105 has length 3 and 7 has length
// 1, and the text has no terminating null.
const std::array<Decimal, 256>& decimals() {
  static const std::array<Decimal, 256> table = [] {
    std::array<Decimal, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
      Decimal& d = t[v];
      if (v >= 100) {
        d.text[d.length++] = static_cast<char>('0' + v / 100);
      }
      if (v >= 10) {
        d.text[d.length++] = static_cast<char>('0' + v / 10 % 10);
      }
      d.text[d.length++] = static_cast<char>('0' + v % 10);
    }
    return t;
  }();
  return table;
}

int absolute_length(int row, int col) {
  // 3 counts ESC, [ and H. Row 4, column 9 is ESC[5;10H, 3 + 1 + 1 + 2 = 7 bytes; in column 0 it
  // is ESC[5H, 4 bytes.
  return 3 + digits(static_cast<unsigned>(row + 1)) +
         (col != 0 ? 1 + digits(static_cast<unsigned>(col + 1)) : 0);
}

}  // namespace

int digits(unsigned v) {
  int n = 1;
  for (; v >= 10; v /= 10) {
    ++n;
  }
  return n;
}

void put_number(std::string& out, unsigned v) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) {
    out.push_back(buf[--n]);
  }
}

char* put_small_number(char* p, unsigned v) {
  const Decimal& d = decimals()[v & 0xFF];
  for (int i = 0; i < d.length; ++i) {
    *p++ = d.text[i];
  }
  return p;
}

int colour_param_length(ColourDepth depth, char layer, std::uint32_t c) {
  const auto& d = decimals();
  switch (depth) {
    case ColourDepth::k16:
      return c < 8 || layer == kForeground ? 2 : 3;
    case ColourDepth::k256:
      return 5 + d[c & 0xFF].length;
    case ColourDepth::kDirect:
      break;
  }
  // 7 is the prefix 38;2; and the two semicolons between the numbers.
  return 7 + d[(c >> 16) & 0xFF].length + d[(c >> 8) & 0xFF].length + d[c & 0xFF].length;
}

char* put_colour_param(char* p, ColourDepth depth, char layer, std::uint32_t c) {
  if (depth == ColourDepth::k16) {
    // Colour 10 is 92 as foreground and 102 as background. c must be below 16, as only its
    // remainder by 8 is written.
    if (c >= 8) {
      if (layer == kBackground) {
        *p++ = '1';
      }
      *p++ = layer == kBackground ? '0' : '9';
    } else {
      *p++ = layer;
    }
    *p++ = static_cast<char>('0' + c % 8);
    return p;
  }
  *p++ = layer;
  *p++ = '8';
  *p++ = ';';
  if (depth == ColourDepth::k256) {
    *p++ = '5';
    *p++ = ';';
    return put_small_number(p, c & 0xFF);
  }
  *p++ = '2';
  *p++ = ';';
  p = put_small_number(p, (c >> 16) & 0xFF);
  *p++ = ';';
  p = put_small_number(p, (c >> 8) & 0xFF);
  *p++ = ';';
  return put_small_number(p, c & 0xFF);
}

void put_colour_param(std::string& out, ColourDepth depth, char layer, std::uint32_t c) {
  char buf[kMaxColourParam];
  const char* end = put_colour_param(buf, depth, layer, c);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

void put_cursor_position(std::string& out, int row, int col) {
  out.append("\x1b[");
  put_number(out, static_cast<unsigned>(row + 1));
  if (col != 0) {
    out.push_back(';');
    put_number(out, static_cast<unsigned>(col + 1));
  }
  out.push_back('H');
}

void move_cursor(std::string& out, Cursor& cursor, int row, int col, unsigned moves) {
  if (cursor.row == row && cursor.col == col) {
    return;
  }
  const bool known = cursor.known();
  const bool same_row = known && row == cursor.row;
  const bool same_col = known && col == cursor.col;
  const char* step = nullptr;
  // A step needs no length check: it is 3 bytes, and the absolute form is at least 4.
  if ((moves & kOneStep) != 0) {
    if (same_row && col == cursor.col + 1) {
      step = "\x1b[C";
    } else if (same_row && col == cursor.col - 1) {
      step = "\x1b[D";
    } else if (same_col && row == cursor.row + 1) {
      step = "\x1b[B";
    } else if (same_col && row == cursor.row - 1) {
      step = "\x1b[A";
    }
  }
  if (step != nullptr) {
    out.append(step);
  } else if ((moves & kForward) != 0 && same_row && cursor.col < col &&
             (col - cursor.col == 1 ? 3 : 3 + digits(static_cast<unsigned>(col - cursor.col))) <
                 absolute_length(row, col)) {
    // From column 4 to 9 on row 0, ESC[5C takes 4 bytes against 7 for ESC[1;10H.
    out.append("\x1b[");
    if (col - cursor.col != 1) {
      put_number(out, static_cast<unsigned>(col - cursor.col));
    }
    out.push_back('C');
  } else {
    put_cursor_position(out, row, col);
  }
  // Text written after this moves the real cursor, so the caller has to update the Cursor or
  // forget() it.
  cursor.row = row;
  cursor.col = col;
}

}  // namespace vorline::terminal::ansi
