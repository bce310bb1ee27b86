#pragma once
// Everything the program knows of the terminal it runs on, in one value: which terminal it
// is, its quirks, what it answered to the takeover's queries, and what follows from them
// (the colour depth, the keyboard protocol, the character set). Built by one pure function
// from the environment and the parsed replies, so the device, the tests, the fuzzer and the
// measuring tools all make it the same way.

#include <span>
#include <string_view>

#include "terminal/device/environment.h"
#include "terminal/input/reply.h"
#include "terminal/presenters/presenter.h"
#include "terminal/profile/clipboard_route.h"
#include "terminal/profile/colour_depth.h"
#include "terminal/profile/quirks.h"
#include "terminal/profile/terminal_identity.h"

namespace vorline::terminal {

// What the terminal answered (reply_readers.h reads them); 0 and false where it did not say.
struct TerminalAnswers {
  bool attributes = false;      // a DA1 answer arrived: every burst ends with its question
  bool kitty_keyboard = false;  // it answered CSI ? u
  int kitty_flags = 0;          // the flags it last said are in force
  bool named_itself = false;    // it answered XTVERSION
  bool kitty_graphics = false;  // it answered the kitty graphics query OK
  bool sixel = false;           // DA1 attribute 4
  int colour_registers = 0;     // XTSMGRAPHICS
  int sixel_max_w = 0;
  int sixel_max_h = 0;
  int cell_px_w = 0;  // CSI 16 t, or iTerm2's ReportCellSize
  int cell_px_h = 0;
  int text_px_w = 0;  // CSI 14 t
  int text_px_h = 0;
  friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

enum class KeyboardProtocol : std::uint8_t {
  kLegacy,           // bytes that say a key was struck: holds are told by repeats
  kKittyNoReleases,  // the kitty protocol without event types (flag 2) in force
  kKittyReleases,    // the kitty protocol reporting presses, repeats and releases
};

enum class CharacterSet : std::uint8_t {
  kUtf8,   // the locale is UTF-8: half blocks and any character the text screen holds
  kAscii,  // any other: no byte above 0x7f is sent (in 8-bit sets 0x80-0x9f are controls)
};

struct TerminalProfile {
  TerminalIdentity identity;
  Quirks quirks;
  TerminalAnswers answers;
  ColourDepth colours = ColourDepth::k16;
  KeyboardProtocol keyboard = KeyboardProtocol::kLegacy;
  CharacterSet charset = CharacterSet::kUtf8;
  ClipboardRoute clipboard = ClipboardRoute::kNone;
  friend bool operator==(const TerminalProfile&, const TerminalProfile&) = default;
};

// The profile of the terminal that the environment describes and that sent `replies`, in
// the order it sent them (every reply the key decoder framed during the takeover; those that
// answer nothing asked are passed over). `window` is the window when they came: a cell size
// told only as the text area in pixels (CSI 14 t) is divided by its cells there, so that it
// stays right after a resize.
TerminalProfile build_profile(const Environment& env, std::span<const Reply> replies,
                              const CellGeometry& window = {0, 0, 0, 0});

// Whether the locale's character set (Environment::codeset) is UTF-8.
bool is_utf8_codeset(std::string_view codeset);

// The window with its cell size filled in where the kernel did not give it: from CSI 16 t
// (or ReportCellSize), else the text area of CSI 14 t over the cells.
CellGeometry with_cell_pixels(CellGeometry geometry, const TerminalProfile& profile);

}  // namespace vorline::terminal
