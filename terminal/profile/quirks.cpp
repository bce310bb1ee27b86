/*
 * Keeps a table of what particular terminals do and folds it into one set of flags for the
 * terminal at hand. quirks_for() tests the identity against each row that has a flag and raises
 * that flag on a match. Flags are only raised, so several rows may match one terminal and their
 * order does not change the result. The tests read the name, version, TERM value and multiplexer
 * held in the identity at the time of the call, so flags worked out before an XTVERSION answer do
 * not reflect the name it brings.
 */
#include "terminal/profile/quirks.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace vorline::terminal {
namespace {

// The test of rows without a flag. quirks_for() looks at the flag first and so does not call it,
// but it keeps `applies` callable on every row for whoever walks quirk_table().
bool everywhere(const TerminalIdentity&) { return true; }

// An exact comparison that minds case. TerminalIdentity holds names in lower case, so a name
// listed with a capital would never match.
bool named(const TerminalIdentity& id, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), id.name) != names.end();
}

// xterm counts only when it named itself (XTVERSION gives it a version): zutty, VTE, konsole
// and many others say TERM=xterm-256color too.
bool xterm_itself(const TerminalIdentity& id) { return id.name == "xterm" && !id.version.empty(); }

// Goes by the start of TERM, not by the name: TERM=linux-16color matches too, and a TERM_PROGRAM
// value that supplied the name cannot hide the console.
bool linux_console(const TerminalIdentity& id) { return id.term.starts_with("linux"); }

// The element type and the length are deduced from the rows, so a new row needs no count changed,
// but each element must be written as a QuirkRow. The lambdas capture nothing, which is what lets
// them convert to the plain function pointer in `applies`; a test that captured something would
// not compile. Where two rows point to the same flag, a match in either is enough.
const std::array kQuirks = {
    QuirkRow{"TERM=dumb (every terminal that sets it: Emacs shell buffers, editors' panes)",
             "moves no cursor and shows no colour: the program ends with a message before it "
             "writes anything to the terminal",
             [](const TerminalIdentity& id) { return id.term == "dumb"; }, &Quirks::cannot_show,
             "terminal/device/terminal_device.cpp"},
    QuirkRow{"Linux console (every version)",
             "prints the text of an APC or OSC string it does not know, so the kitty graphics "
             "query and the window title would land on the screen",
             linux_console, &Quirks::prints_unknown_strings, "terminal/profile/reply_readers.cpp"},
    QuirkRow{"tmux 3.3a, GNU screen",
             "answer for themselves and pass no sixel or kitty image through to the terminal; "
             "tmux takes the kitty graphics query for the pane's title: blocks, and no "
             "graphics query in the takeover burst",
             [](const TerminalIdentity& id) { return !id.multiplexer.empty(); },
             &Quirks::blocks_pixels, "terminal/presenters/presenter_table.cpp"},
    QuirkRow{"xterm 379, kitty 0.26, foot 1.13, mlterm 3.9, alacritty 0.11, GNOME Terminal 3.46 "
             "(VTE)",
             "put the user's title back from the title stack after vorline popped it: they "
             "get a window title naming the presenter (urxvt 9.30, st 0.9, zutty 0.14, "
             "konsole 22.12 and GNU screen left vorline's title in place: no row, no title)",
             [](const TerminalIdentity& id) {
               // The name may come from TERM_PROGRAM, which can describe the terminal outside,
               // while the title sequences go to the multiplexer in between. With STY set and
               // TERM_PROGRAM=alacritty the name is alacritty and the multiplexer screen, so this
               // row does not match and no title is given.
               return id.multiplexer.empty() &&
                      (xterm_itself(id) || named(id, {"kitty", "foot", "mlterm", "alacritty", "vte",
                                                      "gnome-terminal"}));
             },
             &Quirks::title_stack, "terminal/device/terminal_device.cpp"},
    QuirkRow{"xterm 379, kitty 0.26, foot 1.13, mlterm 3.9, konsole 22.12, alacritty 0.11, st 0.9, "
             "GNOME Terminal 3.46 (VTE)",
             "show 24-bit colour exactly, whether or not COLORTERM says so",
             [](const TerminalIdentity& id) {
               // TERM alone can satisfy the listed names: st-256color is cut at the '-' to st,
               // which matches without an XTVERSION answer. TERM=xterm-256color gives the name
               // xterm with an empty version and does not match. The multiplexer is not looked at,
               // so a name carried into GNU screen can raise this flag together with
               // no_direct_colour, and the code that reads both has to rank them.
               return xterm_itself(id) || named(id, {"kitty", "foot", "mlterm", "konsole",
                                                     "alacritty", "st", "vte", "gnome-terminal"});
             },
             &Quirks::direct_colour, "terminal/profile/colour_depth.cpp"},
    QuirkRow{"WezTerm, iTerm2 3, Ghostty 1, Contour, VS Code's terminal (read)",
             "show 24-bit colour",
             [](const TerminalIdentity& id) {
               // Both spellings of iTerm are needed: TERM_PROGRAM=iTerm.app loses its suffix and
               // becomes iterm, while a terminal that gives its name as iTerm2 in an XTVERSION
               // answer becomes iterm2.
               return named(id, {"wezterm", "iterm2", "iterm", "ghostty", "contour", "vscode"});
             },
             &Quirks::direct_colour, "terminal/profile/colour_depth.cpp"},
    QuirkRow{"Linux console (every version)",
             "shows 16 colours whatever COLORTERM carried in from elsewhere says", linux_console,
             &Quirks::sixteen_colours, "terminal/profile/colour_depth.cpp"},
    QuirkRow{"Linux console (every version)",
             "has 8 background colours: 100-107 show as 40-47; 90-97 make the foreground "
             "bright by setting bold, which stays for 30-37 until 22. A text-block cell then "
             "holds at most one bright colour, as its foreground",
             linux_console, &Quirks::eight_backgrounds, "terminal/presenters/block_presenter.cpp"},
    QuirkRow{"GNU screen 4.9",
             "drops 48;2;128;128;128 and shows 48;2;40;40;40 as black, while 48;5;244 is "
             "right: 256 colours, also when COLORTERM (set for the terminal outside) says 24-bit",
             [](const TerminalIdentity& id) { return id.multiplexer == "screen"; },
             &Quirks::no_direct_colour, "terminal/profile/colour_depth.cpp"},
    QuirkRow{"GNU screen 4.9",
             "with mouse reporting on (CSI ? 1000 h, which it passes to the terminal outside) "
             "holds a lone ESC until another byte comes, as the possible start of a mouse "
             "report: ESC did not quit until the next key. No mouse reports are asked for "
             "(tmux 3.3a passes ESC on at once and keeps the mouse)",
             [](const TerminalIdentity& id) { return id.multiplexer == "screen"; },
             &Quirks::mouse_holds_escape, "terminal/device/terminal_device.cpp"},
    QuirkRow{"urxvt 9.30",
             "takes 24-bit colours but shows wrong greys (gradients in bands, circles striped): "
             "256 colours",
             [](const TerminalIdentity& id) {
               // The TERM test still catches the terminal when TERM_PROGRAM supplied some other
               // name; by TERM alone, rxvt-unicode-256color is already cut to rxvt.
               return named(id, {"rxvt", "urxvt"}) || id.term.starts_with("rxvt");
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
             &Quirks::ignores_private_marker, "terminal/profile/reply_readers.cpp"},
    QuirkRow{"st 0.9",
             "draws the block elements from the font, not as cells' halves: in a 13-pixel cell "
             "the upper half block covers rows 0-4, the lower half block rows 5-10, so the "
             "background showed through below it as thin light lines across dark parts of the "
             "picture, more of them as the box moved. Only the upper half block and spaces "
             "are sent, which leave no other colour in the cell",
             [](const TerminalIdentity& id) { return id.name == "st"; }, &Quirks::font_block_glyphs,
             "terminal/presenters/block_presenter.cpp"},
    QuirkRow{"iTerm2 3.5, WezTerm 20230712, mintty 3.6, VS Code 1.80 with images enabled (read)",
             "show iTerm2 inline images (OSC 1337 ; File=...) at the cursor, cell-aligned, each "
             "replacing what the cells under it held",
             [](const TerminalIdentity& id) {
               // This flag decides more than the presenter: reply_readers.cpp asks for
               // ReportCellSize only where it is set. Inside a multiplexer the row does not match,
               // so that question is not sent there either.
               return id.multiplexer.empty() &&
                      named(id, {"iterm2", "iterm", "wezterm", "mintty", "vscode"});
             },
             &Quirks::inline_images, "terminal/presenters/presenter_table.cpp"},
    QuirkRow{"kitty 0.26.5, alacritty 0.11 (xclip read the clipboard back under Xvfb; xterm "
             "379 with its defaults left it as it was)",
             "put the text of OSC 52 ; c on the clipboard: text mode's c copies the 24 lines",
             [](const TerminalIdentity& id) {
               // Inside a multiplexer the OSC 52 string reaches the multiplexer first, so the name
               // of the terminal outside says nothing about what happens to it.
               return id.multiplexer.empty() && named(id, {"kitty", "alacritty"});
             },
             &Quirks::clipboard, "terminal/device/terminal_device.cpp"},
    QuirkRow{"foot 1.13, WezTerm 20230712, Ghostty 1 (read)",
             "take OSC 52 ; c by default (foot's security.osc52, Ghostty's clipboard-write): "
             "text mode's c copies the 24 lines",
             [](const TerminalIdentity& id) {
               // Raises the same flag as the row above. The two lists share no name, and keeping
               // them apart preserves which terminals were tried and which are only known from
               // reading.
               return id.multiplexer.empty() && named(id, {"foot", "wezterm", "ghostty"});
             },
             &Quirks::clipboard, "terminal/device/terminal_device.cpp"},
    QuirkRow{"xterm 379 (-ti vt340), foot 1.13",
             "keep what older sixel images show under the unset pixels of a newer one (3,000 "
             "small images over one picture, all kept; the test card exact after moves each "
             "way, and the recorded bytes of walks of moves with two arrows at once, replayed): "
             "a box move paints only the pixels that changed, as one image from the cell corner "
             "above and left of them to the cell edges below and right of them. Foot needs those "
             "edges: where an image ended inside a cell, the replayed walk left outline pixels "
             "behind",
             [](const TerminalIdentity& id) {
               // The version that xterm_itself() asks for matters here. mlterm also says
               // TERM=xterm but gives no XTVERSION answer, so its name is xterm with an empty
               // version and the row does not match. If the name alone were enough, mlterm would
               // get images with unset pixels and lose the older picture under them.
               return id.multiplexer.empty() && (xterm_itself(id) || id.name == "foot");
             },
             &Quirks::sixel_keeps_under_unset, "terminal/presenters/presenter_table.cpp"},
    QuirkRow{"mlterm 3.9, konsole 22.12",
             "take away what an older sixel image showed under a newer one's unset pixels: "
             "mlterm shows the background there, konsole the colour of the image's register 0. "
             "mlterm names itself nowhere (TERM=xterm, no XTVERSION answer), so every terminal "
             "not seen to keep them gets pieces of whole cells",
             everywhere, nullptr, "terminal/presenters/presenter_table.cpp"},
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
    QuirkRow{"urxvt 9.30, zutty 0.14",
             "print the body of an APC string they do not know as text: every query that a "
             "terminal might print goes out on the alternate screen, which is cleared after "
             "the answers",
             everywhere, nullptr, "terminal/device/terminal_device.cpp"},
};

}  // namespace

// The span views an array that lives as long as the program, so it may be kept. It includes the
// rows whose flag is null: check `flag` before using it.
std::span<const QuirkRow> quirk_table() { return kQuirks; }

// Starts with all flags false, so an unknown terminal gets a default Quirks. TERM=linux with
// nothing else set matches three rows with flags and gets prints_unknown_strings, sixteen_colours
// and eight_backgrounds. TERM=screen gets blocks_pixels, no_direct_colour and mouse_holds_escape.
Quirks quirks_for(const TerminalIdentity& identity) {
  Quirks q;
  for (const QuirkRow& row : kQuirks) {
    // The null check is needed because everywhere() returns true: without it the next line would
    // write through a null member pointer, which is undefined behaviour.
    if (row.flag != nullptr && row.applies(identity)) {
      // The row's member pointer picks the field, so a new flag needs no change here.
      q.*row.flag = true;
    }
  }
  return q;
}

}  // namespace vorline::terminal
