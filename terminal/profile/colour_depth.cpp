#include "terminal/profile/colour_depth.h"

#include <algorithm>
#include <array>

#include "terminal/profile/quirks.h"

namespace vorline::terminal {
namespace {

// Terminals that show 24-bit colour, as the identity names them. xterm only counts when it
// answered XTVERSION (it then has a version): TERM=xterm is claimed by many terminals.
constexpr std::array<std::string_view, 14> kDirectTerminals = {
    "kitty",     "foot", "mlterm",  "wezterm", "konsole", "iterm2", "iterm",
    "alacritty", "st",   "ghostty", "contour", "vte",     "vscode", "gnome-terminal",
};

bool known_direct(const TerminalIdentity& id) {
  if (id.name == "xterm") {
    return !id.version.empty();
  }
  return std::find(kDirectTerminals.begin(), kDirectTerminals.end(), id.name) !=
         kDirectTerminals.end();
}

// The terminals whose 24-bit colour is wrong are rows of the quirks table.
std::optional<ColourDepth> known_fewer(const TerminalIdentity& id) {
  if (id.term.starts_with("linux")) {
    return ColourDepth::k16;
  }
  if (quirks_for(id).no_direct_colour) {
    return ColourDepth::k256;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ColourDepth> parse_colour_depth(std::string_view text) {
  if (text == "24bit") {
    return ColourDepth::kDirect;
  }
  if (text == "256") {
    return ColourDepth::k256;
  }
  if (text == "16") {
    return ColourDepth::k16;
  }
  return std::nullopt;
}

const char* colour_depth_name(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::k16:
      return "16";
    case ColourDepth::k256:
      return "256";
    case ColourDepth::kDirect:
      break;
  }
  return "24bit";
}

ColourDepth colour_depth_for(const Environment& env, const TerminalIdentity& identity) {
  if (const auto chosen = parse_colour_depth(env.vorline_colours)) {
    return *chosen;
  }
  if (const auto fewer = known_fewer(identity)) {
    return *fewer;
  }
  if (env.colorterm == "truecolor" || env.colorterm == "24bit" ||
      identity.term.ends_with("-direct")) {
    return ColourDepth::kDirect;
  }
  if (known_direct(identity)) {
    return ColourDepth::kDirect;
  }
  if (identity.term.find("256color") != std::string::npos) {
    return ColourDepth::k256;
  }
  return ColourDepth::k16;
}

}  // namespace vorline::terminal
