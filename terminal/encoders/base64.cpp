/*
 * Turns bytes into padded base64 and back, three bytes to four characters at a time. Both
 * directions rest on one alphabet: the encoder indexes it directly, the decoder goes through a
 * reverse table built from it at compile time. Decoding returns nothing at the first bad
 * character, so a caller never gets a partial result.
 */
#include "terminal/encoders/base64.h"

#include <array>

namespace vorline::terminal {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's sextet, or -1 for a byte outside the alphabet.
constexpr std::array<std::int16_t, 256> make_reverse() {
  std::array<std::int16_t, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int16_t>(i);
  }
  return table;
}
constexpr auto kReverse = make_reverse();

}  // namespace

void base64_append(std::span<const std::uint8_t> bytes, std::string& out) {
  const std::size_t old = out.size();
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, all filled in below
  // through p.
  out.resize(old + (bytes.size() + 2) / 3 * 4);
  char* p = out.data() + old;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    *p++ = kAlphabet[(v >> 18) & 63];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = kAlphabet[(v >> 6) & 63];
    *p++ = kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits: the single byte 0x4D gives sextets 19 and 16, hence
    // "TQ==".
    const unsigned v = (unsigned{bytes[i]} << 16) | (rest == 2 ? unsigned{bytes[i + 1]} << 8 : 0u);
    *p++ = kAlphabet[(v >> 18) & 63];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *p++ = '=';
  }
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Anywhere but in the last two places of the text, '=' falls through to the table, which
      // holds -1 for it.
      if (c == '=' && last && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      const int d = kReverse[static_cast<unsigned char>(c)];
      // The pad test refuses a character after padding, as in "TQ=x".
      if (d < 0 || pad > 0) {
        return std::nullopt;
      }
      v = (v << 6) | static_cast<unsigned>(d);
    }
    bytes.push_back(static_cast<std::uint8_t>(v >> 16));
    if (pad < 2) {
      bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    if (pad < 1) {
      bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
  }
  return bytes;
}

}  // namespace vorline::terminal
