#include "terminal/profile/quirks.h"

#include <array>

namespace vorline::terminal {
namespace {

bool everywhere(const TerminalIdentity&) { return true; }

// The terminals seen to put the user's title back from the title stack. xterm counts only
// when it named itself (XTVERSION): zutty, VTE and konsole say TERM=xterm-256color too.
bool keeps_title_stack(const TerminalIdentity& id) {
  if (!id.multiplexer.empty()) {
    return false;
  }
  if (id.name == "xterm") {
    return !id.version.empty();
  }
  return id.name == "kitty" || id.name == "foot" || id.name == "mlterm" || id.name == "alacritty" ||
         id.name == "vte";
}

const std::array kQuirks = {
    QuirkRow{"Linux console (every version)",
             "prints the text of an APC or OSC string it does not know, so the kitty graphics "
             "query and the window title would land on the screen",
             [](const TerminalIdentity& id) { return id.term.starts_with("linux"); },
             &Quirks::prints_unknown_strings, "terminal/device/terminal_device.cpp"},
    QuirkRow{"tmux 3.3a, GNU screen",
             "answer for themselves and pass no sixel or kitty image through to the terminal; "
             "tmux takes the kitty graphics query for the pane's title: blocks, and no "
             "graphics query in the takeover burst",
             [](const TerminalIdentity& id) { return !id.multiplexer.empty(); },
             &Quirks::blocks_pixels, "terminal/presenters/presenter_table.cpp"},
    QuirkRow{"urxvt 9.30, st 0.9, zutty 0.14, konsole 22.12, GNU screen",
             "keep no title stack: the title vorline set stayed after it had popped the user's. "
             "Only terminals seen to put it back (xterm, kitty, foot, mlterm, alacritty, VTE) "
             "get a title",
             [](const TerminalIdentity& id) { return !keeps_title_stack(id); },
             &Quirks::no_title_stack, "terminal/device/terminal_device.cpp"},
    QuirkRow{"Linux console (every version)",
             "has 8 background colours: 100-107 show as 40-47; 90-97 make the foreground "
             "bright by setting bold, which stays for 30-37 until 22. A text-block cell then "
             "holds at most one bright colour, as its foreground",
             [](const TerminalIdentity& id) { return id.term.starts_with("linux"); },
             &Quirks::eight_backgrounds, "terminal/presenters/block_presenter.cpp"},
    QuirkRow{"GNU screen 4.9",
             "drops 48;2;128;128;128 and shows 48;2;40;40;40 as black, while 48;5;244 is "
             "right: 256 colours, also when COLORTERM (set for the terminal outside) says 24-bit",
             [](const TerminalIdentity& id) { return id.multiplexer == "screen"; },
             &Quirks::no_direct_colour, "terminal/profile/colour_depth.cpp"},
    QuirkRow{"urxvt 9.30",
             "takes 24-bit colours but shows wrong greys (gradients in bands, circles striped): "
             "256 colours",
             [](const TerminalIdentity& id) {
               return id.name == "rxvt" || id.name == "urxvt" || id.term.starts_with("rxvt");
             },
             &Quirks::no_direct_colour, "terminal/profile/colour_depth.cpp"},
    QuirkRow{"Apple Terminal (read)", "has no 24-bit colour: 256 colours",
             [](const TerminalIdentity& id) { return id.name == "apple_terminal"; },
             &Quirks::no_direct_colour, "terminal/profile/colour_depth.cpp"},
    QuirkRow{"st 0.9",
             "ignores the '?' of CSI ? u (restores the cursor) and of XTSMGRAPHICS (scrolls up "
             "by its first number): the user's lines above the prompt were lost or written "
             "over. Asked neither",
             [](const TerminalIdentity& id) { return id.name == "st"; },
             &Quirks::ignores_private_marker, "terminal/device/terminal_device.cpp"},
    QuirkRow{"xterm 379 (-ti vt340)",
             "defining a sixel colour register does not select it: each definition is followed "
             "by its own # selection",
             everywhere, nullptr, "terminal/encoders/sixel_encoder.cpp"},
    QuirkRow{"mlterm 3.9",
             "paints the rest of a cell that a sixel image covers only in part with the "
             "background colour: every sixel image starts and ends on cell edges",
             everywhere, nullptr, "terminal/presenters/sixel_presenter.cpp"},
    QuirkRow{"kitty 0.26",
             "shows the default background over an image placed at z = -1: the base picture is "
             "placed at z = 0 with the outline's ring and inside above it",
             everywhere, nullptr, "terminal/presenters/kitty_presenter.cpp"},
    QuirkRow{"xterm 379",
             "counts its border into the window's pixel size (604 x 524 for 100 x 40 cells of "
             "6 x 13): the cell size is the division rounded down",
             everywhere, nullptr, "terminal/device/tty.cpp"},
};

}  // namespace

std::span<const QuirkRow> quirk_table() { return kQuirks; }

Quirks quirks_for(const TerminalIdentity& identity) {
  Quirks q;
  for (const QuirkRow& row : kQuirks) {
    if (row.flag != nullptr && row.applies(identity)) {
      q.*row.flag = true;
    }
  }
  return q;
}

}  // namespace vorline::terminal
