/*
 * Builds escape sequences as strings: a clipboard copy, and two wrappers that carry a finished
 * sequence through tmux or GNU screen.
 */
#include "terminal/encoders/osc52.h"

#include <cstdint>
#include <span>

#include "terminal/encoders/base64.h"

namespace vorline::terminal {

std::string osc52_copy(std::string_view text) {
  std::string out = "\x1b]52;c;";
  out.reserve(out.size() + (text.size() + 2) / 3 * 4 + 2);
  base64_append(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), out);
  out += "\x1b\\";
  return out;
}

std::string tmux_passthrough(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  for (const char c : sequence) {
    if (c == '\x1b') {
      out += '\x1b';
    }
    out += c;
  }
  out += "\x1b\\";
  return out;
}

std::string screen_passthrough(std::string_view sequence) {
  if (sequence.ends_with("\x1b\\")) {
    sequence.remove_suffix(2);
  }
  std::string body(sequence);
  // Added before the split so that it counts toward the part size: 512 bytes become 513, and the
  // second part holds only the BEL.
  body += '\a';
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += kScreenPassthroughPart) {
    out += "\x1bP";
    out += body.substr(at, kScreenPassthroughPart);
    out += "\x1b\\";
  }
  return out;
}

}  // namespace vorline::terminal
