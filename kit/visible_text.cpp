#include "kit/visible_text.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorline::kit {
namespace {

std::atomic<bool> terminal_reads_utf8{true};

void append_octal(std::string& out, std::uint8_t byte) {
  out.push_back('\\');
  out.push_back(static_cast<char>('0' + (byte >> 6)));
  out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
  out.push_back(static_cast<char>('0' + (byte & 7)));
}

// The C escape of a control byte, or 0 where it has none.
char c_escape(std::uint8_t byte) {
  switch (byte) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return 0;
  }
}

// The length of the valid UTF-8 sequence of two or more bytes that starts at text[at] and
// its code point, or 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view text, std::size_t at, char32_t& code) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() - at < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code < least || surrogate || code > 0x10FFFF ? 0 : length;
}

// Characters that print nothing of their own but act on the terminal or on the order of the
// text around them.
bool acts_on_the_terminal(char32_t code) {
  const bool c1 = code >= 0x80 && code <= 0x9F;
  const bool embedding = code >= 0x202A && code <= 0x202E;
  const bool isolate = code >= 0x2066 && code <= 0x2069;
  return c1 || embedding || isolate;
}

}  // namespace

void set_visible_text_utf8(bool utf8) { terminal_reads_utf8.store(utf8); }

std::string visible_text(std::string_view text) {
  const bool utf8 = terminal_reads_utf8.load();
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte == '\\') {
      out += "\\\\";
      ++at;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(static_cast<char>(byte));
      ++at;
    } else if (byte < 0x80) {
      if (const char e = c_escape(byte)) {
        out.push_back('\\');
        out.push_back(e);
      } else {
        append_octal(out, byte);
      }
      ++at;
    } else {
      char32_t code = 0;
      const std::size_t length = utf8 ? utf8_sequence(text, at, code) : 0;
      if (length == 0) {
        append_octal(out, byte);
        ++at;
      } else if (acts_on_the_terminal(code)) {
        for (std::size_t i = 0; i < length; ++i) {
          append_octal(out, static_cast<std::uint8_t>(text[at + i]));
        }
        at += length;
      } else {
        out.append(text.substr(at, length));
        at += length;
      }
    }
  }
  return out;
}

}  // namespace vorline::kit
