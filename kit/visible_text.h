#pragma once
// Text from outside the program (a file name, a setting, an option) made safe to print on a
// terminal: nothing in it can move the cursor, change colours, set the window title or be
// mistaken for a different name.

#include <string>
#include <string_view>

namespace vorline::kit {

// Returns `text` as a terminal can show it, the way GNU tools quote names in messages:
// - valid UTF-8 that prints (ASCII from space to '~', and every other character) is kept
//   as it is, so "café.txt" reads as itself;
// - the controls that have a C escape are shown as one: \a \b \t \n \v \f \r;
// - every other control byte (ESC, the rest of 0x01-0x1f, NUL, DEL), each byte of a C1
//   control (U+0080-U+009F) or of a character that reorders the text around it (U+202A-
//   U+202E, U+2066-U+2069), and each byte that is not part of valid UTF-8 (a stray
//   continuation, a cut-off, overlong or surrogate sequence, past U+10FFFF) is shown as a
//   backslash and three octal digits: ESC is \033, the Latin-1 byte of "é" is \351;
// - a backslash is doubled, so an escape always means the byte it shows.
std::string visible_text(std::string_view text);

// Whether the user's terminal reads text as UTF-8, as the locale's character set says; UTF-8
// until told otherwise. Where it does not, a byte above 0x7f is no part of a character but
// may be a C1 control (0x9b begins a sequence as ESC [ does), so from then on visible_text
// shows every such byte as a backslash and three octal digits, valid UTF-8 or not. Set once
// at start, before any message.
void set_visible_text_utf8(bool utf8);

}  // namespace vorline::kit
