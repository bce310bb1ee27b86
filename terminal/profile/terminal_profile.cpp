/*
 * Turns the environment and the terminal's replies into one TerminalProfile, and fills a window's
 * missing cell size from it. The replies may amend the identity, so the quirks are looked up after
 * them, and the colours and clipboard route after the quirks. Nothing is kept between calls: later
 * replies mean building again from the whole list.
 */
#include "terminal/profile/terminal_profile.h"

#include <string_view>

#include "terminal/profile/reply_readers.h"
#include "terminal/profile/reported_figures.h"

namespace vorline::terminal {
namespace {

// Flags 11 (1+2+8) give kKittyReleases and 9 (1+8) kKittyNoReleases.
KeyboardProtocol keyboard_of(const TerminalAnswers& a) {
  if (!a.kitty_keyboard) {
    return KeyboardProtocol::kLegacy;
  }
  // Flag 2 reports event types: presses, repeats and releases.
  return (a.kitty_flags & 2) != 0 ? KeyboardProtocol::kKittyReleases
                                  : KeyboardProtocol::kKittyNoReleases;
}

}  // namespace

// An exact match: any other spelling, or an empty codeset, makes build_profile() choose kAscii.
bool is_utf8_codeset(std::string_view codeset) {
  return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

TerminalProfile build_profile(const Environment& env, std::span<const Reply> replies,
                              const CellGeometry& window) {
  TerminalProfile p;
  p.identity = identity_from_environment(env);
  for (const Reply& reply : replies) {
    (void)read_reply(reply, p);
  }
  // One missing dimension replaces both, so width and height come from the same source.
  if (p.answers.cell_px_w <= 0 || p.answers.cell_px_h <= 0) {
    const CellPixels cell =
        cell_of_area(p.answers.text_px_w, p.answers.text_px_h, window.cols, window.rows);
    p.answers.cell_px_w = cell.w;
    p.answers.cell_px_h = cell.h;
  }
  // XTVERSION may have named a terminal, or a multiplexer, the environment did not show.
  p.quirks = quirks_for(p.identity);
  p.colours = colour_depth_for(env, p.quirks);
  p.keyboard = keyboard_of(p.answers);
  p.charset = is_utf8_codeset(env.codeset) ? CharacterSet::kUtf8 : CharacterSet::kAscii;
  p.clipboard = clipboard_route(env, p.identity, p.quirks);
  return p;
}

CellGeometry with_cell_pixels(CellGeometry g, const TerminalProfile& profile) {
  // A size with only one positive dimension counts as missing.
  if (g.cell_px_w > 0 && g.cell_px_h > 0) {
    return g;
  }
  const TerminalAnswers& a = profile.answers;
  if (a.cell_px_w > 0 && a.cell_px_h > 0) {
    g.cell_px_w = a.cell_px_w;
    g.cell_px_h = a.cell_px_h;
  } else {
    const CellPixels cell = cell_of_area(a.text_px_w, a.text_px_h, g.cols, g.rows);
    g.cell_px_w = cell.w;
    g.cell_px_h = cell.h;
  }
  return g;
}

}  // namespace vorline::terminal
