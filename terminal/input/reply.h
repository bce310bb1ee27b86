#pragma once
// A reply from the terminal (or any other control sequence or string that no key sends),
// framed once by the key decoder and parsed here once, so that whoever reads the answers to
// a query reads fields, never bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input/csi_params.h"

namespace vorline::terminal {

enum class ReplyKind : std::uint8_t {
  kKittyFlags,         // CSI ? flags u: the terminal speaks the kitty keyboard protocol
  kPrimaryAttributes,  // CSI ? ... c (DA1)
  kOther,              // any other reply or string the terminal sent
};

struct Reply {
  ReplyKind kind = ReplyKind::kOther;
  std::string bytes;  // the whole sequence, from its ESC to its final byte or terminator
  int value = 0;      // kKittyFlags: the flags
  // The byte after ESC: '[' CSI, 'O' SS3, ']' OSC, 'P' DCS, '_' APC, '^' PM, 'X' SOS.
  char introducer = 0;
  // CSI and SS3: the private marker ('<' ... '?', 0 for none), the intermediate bytes and the
  // final byte.
  char marker = 0;
  std::string intermediates;
  char final_byte = 0;
  // CSI: the parameters are plain numbers separated by ';' (and ':'), and those numbers:
  // an empty one is 0, sub-parameters after ':' are left out, each is at most kNumberLimit.
  bool numeric = false;
  std::vector<int> numbers;
  // Strings: what lies between the introducer and the terminator.
  std::string body;
  friend bool operator==(const Reply&, const Reply&) = default;
};

// `whole` runs from the ESC to the final byte or the string's terminator (ST or BEL).
Reply parse_reply(std::string_view whole);

}  // namespace vorline::terminal
