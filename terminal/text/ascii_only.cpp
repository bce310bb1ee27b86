/*
 * Copies ASCII bytes and folds each other byte, with the continuation bytes its value calls for,
 * into one '?', so the result never outgrows the reserved size.
 */
#include "terminal/text/ascii_only.h"

namespace vorline::terminal {

std::string ascii_only(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto u = static_cast<unsigned char>(text[i]);
    ++i;
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    out.push_back('?');
    // The continuation bytes of a UTF-8 lead go with it.
    const std::size_t more = u >= 0xF0 && u < 0xF8   ? 3
                             : u >= 0xE0 && u < 0xF0 ? 2
                             : u >= 0xC0             ? 1
                                                     : 0;
    // Stopping at the first non-continuation byte keeps the text after a truncated sequence: E2 82
    // 41 gives "?A".
    for (std::size_t k = 0;
         k < more && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; ++k) {
      ++i;
    }
  }
  return out;
}

}  // namespace vorline::terminal
