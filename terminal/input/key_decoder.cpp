#include "terminal/input/key_decoder.h"

#include "terminal/input/csi_params.h"
#include "terminal/input/key_tables.h"
#include "terminal/input/scan_codes.h"

namespace vorline::terminal {

namespace {

constexpr char kEsc = '\x1b';

// Key codes stop one past the last code point: a larger number names no key.
constexpr int kKeyNumberLimit = 0x110000;

bool is_param(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
// The introducers of the strings a terminal may send: OSC, DCS, APC, PM, SOS.
bool is_string_introducer(unsigned char c) {
  return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

KeyAction action_of(int event) {
  switch (event) {
    case 2:
      return KeyAction::kRepeat;
    case 3:
      return KeyAction::kRelease;
    default:
      return KeyAction::kPress;
  }
}

void add_key(Decoded& out, std::uint32_t k, KeyAction action, bool csi, bool event_given,
             std::uint8_t mods = 0) {
  if (k == 0) {
    return;
  }
  out.keys.push_back(KeyEvent{k, action, csi, event_given, mods});
}

void add_reply(Decoded& out, std::string_view bytes) { out.replies.push_back(parse_reply(bytes)); }

// One complete CSI sequence: `params` are its parameter bytes, `intermediates` what came
// between them and the final byte.
void decode_csi(std::string_view whole, std::string_view params, std::string_view intermediates,
                char final_byte, Decoded& out) {
  const bool private_marker = !params.empty() && (params[0] == '?' || params[0] == '>' ||
                                                  params[0] == '=' || params[0] == '<');
  if (private_marker || !intermediates.empty()) {
    add_reply(out, whole);
    return;
  }
  const CsiParams p = parse_csi_params(params, kKeyNumberLimit);
  // Field 1 is "mods:event" in every key form.
  const int event = p.get(1, 1, 1);
  const bool event_given = p.has(1, 1);
  const KeyAction action = action_of(event);
  // Field 1 part 0 is 1 + the modifier bits; the lock keys' bits (Caps, Num) are left out.
  const auto mods = static_cast<std::uint8_t>((p.get(1, 0, 1) - 1) & 0x3F);
  switch (final_byte) {
    case 'u':
      add_key(out, static_cast<std::uint32_t>(p.get(0, 0, 0)), action, true, event_given, mods);
      return;
    case '~': {
      const std::uint32_t k = tilde_key(p.get(0, 0, 0));
      if (k == 0) {
        break;
      }
      add_key(out, k, action, true, event_given, mods);
      return;
    }
    case 'Z':  // Shift+Tab
      add_key(out, key::kTab, action, true, event_given, mod::kShift);
      return;
    default: {
      // Letter forms carry no number of their own: nothing, or 1 before the modifiers.
      const std::uint32_t k = letter_key(final_byte);
      if (k == 0 || p.get(0, 0, 1) != 1) {
        break;
      }
      add_key(out, k, action, true, event_given, mods);
      return;
    }
  }
  add_reply(out, whole);
}

// Length of a UTF-8 sequence from its lead byte; 0 for a byte that cannot lead one.
std::size_t utf8_length(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) {
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    return 4;
  }
  return 0;
}

enum class Parse { kDone, kIncomplete };

// The bytes being decoded and where the decoded keys and replies go. Each parse_* reads one
// key, sequence or string from `pos` and moves `pos` past it, or says it is incomplete and
// leaves `pos` alone. `force` settles an incomplete tail: it is dropped, or is the keys it
// would be if no more came.
struct Scan {
  std::string_view b;
  Decoded& out;
  bool force;
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(b[i]); }
  std::size_t size() const { return b.size(); }
};

// ESC where more may follow: incomplete, or, forced, the Escape key alone.
Parse escape_alone(const Scan& s, std::size_t& pos) {
  if (!s.force) {
    return Parse::kIncomplete;
  }
  add_key(s.out, key::kEscape, KeyAction::kPress, false, false);
  ++pos;
  return Parse::kDone;
}

// What is unfinished at the end: incomplete, or, forced, dropped.
Parse unfinished(const Scan& s, std::size_t& pos) {
  if (!s.force) {
    return Parse::kIncomplete;
  }
  pos = s.size();
  return Parse::kDone;
}

// ESC [ [ A ... E: the Linux console's F1 ... F5.
Parse parse_console_function_key(const Scan& s, std::size_t& pos) {
  const std::size_t i = pos + 3;
  if (i == s.size()) {
    return unfinished(s, pos);
  }
  const unsigned char f = s.at(i);
  if (f >= 'A' && f <= 'E') {
    add_key(s.out, key::kF1 + static_cast<std::uint32_t>(f - 'A'), KeyAction::kPress, false, false);
  }
  pos = i + 1;
  return Parse::kDone;
}

// ESC [ parameters intermediates final: a key or a reply.
Parse parse_csi(const Scan& s, std::size_t& pos) {
  std::size_t i = pos + 2;
  if (i == s.size()) {
    return escape_alone(s, pos);  // forced: ESC then '[' typed quickly, not a sequence
  }
  if (s.at(i) == '[') {
    return parse_console_function_key(s, pos);
  }
  const std::size_t params_start = i;
  while (i < s.size() && is_param(s.at(i))) {
    ++i;
  }
  const std::size_t inter_start = i;
  while (i < s.size() && is_intermediate(s.at(i))) {
    ++i;
  }
  if (i == s.size()) {
    return unfinished(s, pos);
  }
  if (!is_final(s.at(i)) || i + 1 - pos > KeyDecoder::kMaxPending) {
    // Broken off by a byte that cannot be part of it, or longer than any key or reply:
    // dropped whole, as it is when it outgrows the buffer unfinished.
    pos = is_final(s.at(i)) ? i + 1 : i;
    return Parse::kDone;
  }
  decode_csi(s.b.substr(pos, i + 1 - pos), s.b.substr(params_start, inter_start - params_start),
             s.b.substr(inter_start, i - inter_start), static_cast<char>(s.at(i)), s.out);
  pos = i + 1;
  return Parse::kDone;
}

// ESC O letter: a cursor or keypad key in application mode, else a reply.
Parse parse_ss3(const Scan& s, std::size_t& pos) {
  if (pos + 2 == s.size()) {
    return escape_alone(s, pos);
  }
  const std::uint32_t k = ss3_key(static_cast<char>(s.at(pos + 2)));
  if (k != 0) {
    add_key(s.out, k, KeyAction::kPress, false, false);
  } else {
    add_reply(s.out, s.b.substr(pos, 3));
  }
  pos += 3;
  return Parse::kDone;
}

// OSC, DCS, APC, PM or SOS: a string up to ST (ESC \), an OSC also up to BEL. Any other ESC
// breaks the string off and starts a sequence of its own, as in a terminal's own parser, so
// a key pressed after a string that never ended is still read.
Parse parse_string(const Scan& s, std::size_t& pos) {
  const bool osc = s.at(pos + 1) == ']';
  for (std::size_t i = pos + 2; i < s.size(); ++i) {
    std::size_t end = 0;
    if (osc && s.at(i) == 0x07) {
      end = i + 1;
    } else if (s.at(i) == kEsc) {
      if (i + 1 == s.size()) {
        break;  // ST's first half, or the start of a sequence
      }
      if (s.at(i + 1) != '\\') {
        pos = i;  // broken off: dropped
        return Parse::kDone;
      }
      end = i + 2;
    } else {
      continue;
    }
    if (end - pos <= KeyDecoder::kMaxPending) {
      add_reply(s.out, s.b.substr(pos, end - pos));
    }
    pos = end;
    return Parse::kDone;
  }
  return unfinished(s, pos);
}

Parse parse_escape(const Scan& s, std::size_t& pos) {
  if (pos + 1 == s.size()) {
    return escape_alone(s, pos);
  }
  const unsigned char next = s.at(pos + 1);
  if (next == '[') {
    return parse_csi(s, pos);
  }
  if (next == 'O') {
    return parse_ss3(s, pos);
  }
  if (is_string_introducer(next)) {
    return parse_string(s, pos);
  }
  // ESC followed by a byte that starts no sequence: the Escape key, then that byte as a
  // key of its own (Alt+key in some terminals, ESC and a key merged by tmux in others).
  add_key(s.out, key::kEscape, KeyAction::kPress, false, false);
  ++pos;
  return Parse::kDone;
}

// A character outside ASCII: a key with no scan code, but its bytes belong together.
Parse parse_utf8(const Scan& s, std::size_t& pos) {
  const unsigned char c = s.at(pos);
  const std::size_t len = utf8_length(c);
  if (len == 0) {
    ++pos;  // a stray byte
    return Parse::kDone;
  }
  if (pos + len > s.size()) {
    return unfinished(s, pos);
  }
  std::uint32_t cp = c & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char cont = s.at(pos + i);
    if ((cont & 0xC0) != 0x80) {
      pos += i;  // broken sequence: skip what was read
      return Parse::kDone;
    }
    cp = (cp << 6) | (cont & 0x3Fu);
  }
  add_key(s.out, cp, KeyAction::kPress, false, false);
  pos += len;
  return Parse::kDone;
}

Parse parse_one(const Scan& s, std::size_t& pos) {
  const unsigned char c = s.at(pos);
  if (c == kEsc) {
    return parse_escape(s, pos);
  }
  if (c < 0x80) {
    add_key(s.out, byte_key(c), KeyAction::kPress, false, false, byte_has_ctrl(c) ? mod::kCtrl : 0);
    ++pos;
    return Parse::kDone;
  }
  return parse_utf8(s, pos);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ns, Decoded& out) {
  // What waited past its timeout before these bytes were read is settled on its own: the
  // bytes came too late to belong to it.
  expire(now_ns, out);
  if (skipping_ != Skip::kNone && !bytes.empty()) {
    bytes = skip(bytes, now_ns);
  }
  const std::size_t before = buffer_.size();
  buffer_.append(bytes);
  const std::size_t tail = parse(out, false);
  // A tail that began in these bytes waits from now, and so does one that began in older
  // bytes but only now turned out to be a tail of its own (an ESC that broke a string off);
  // the tail that was waiting already keeps its time.
  if (tail != std::string::npos && (tail > 0 || before == 0)) {
    tail_since_ = now_ns;
  }
  if (buffer_.size() > kMaxPending) {
    start_skipping(now_ns);
  }
}

void KeyDecoder::expire(std::int64_t now_ns, Decoded& out) {
  if (skipping_ != Skip::kNone) {
    // Nothing more of the sequence came for its timeout: it ended unseen.
    if (now_ns - skipped_at_ >= skip_timeout()) {
      skipping_ = Skip::kNone;
      skipped_escape_ = false;
    }
    return;
  }
  if (buffer_.empty() || now_ns - tail_since_ < timeout_for_tail()) {
    return;
  }
  parse(out, true);
  buffer_.clear();
}

std::int64_t KeyDecoder::deadline() const {
  if (skipping_ != Skip::kNone) {
    return skipped_at_ + skip_timeout();
  }
  if (buffer_.empty()) {
    return kit::kNoDeadline;
  }
  return tail_since_ + timeout_for_tail();
}

std::int64_t KeyDecoder::timeout_for_tail() const {
  if (buffer_.size() >= 2 && buffer_[0] == kEsc &&
      is_string_introducer(static_cast<unsigned char>(buffer_[1]))) {
    return kStringTimeoutNs;
  }
  return kEscTimeoutNs;
}

std::int64_t KeyDecoder::skip_timeout() const {
  return skipping_ == Skip::kCsi ? kEscTimeoutNs : kStringTimeoutNs;
}

void KeyDecoder::start_skipping(std::int64_t now_ns) {
  // Only a CSI sequence or a string can be this long unfinished.
  const char introducer = buffer_[1];
  skipping_ = introducer == '[' ? Skip::kCsi : introducer == ']' ? Skip::kOsc : Skip::kString;
  skipped_escape_ = skipping_ != Skip::kCsi && buffer_.back() == kEsc;
  skipped_at_ = now_ns;
  buffer_.clear();
}

std::string_view KeyDecoder::skip(std::string_view bytes, std::int64_t now_ns) {
  if (skipped_escape_) {
    skipped_escape_ = false;
    skipping_ = Skip::kNone;
    if (bytes[0] == '\\') {
      return bytes.substr(1);  // ST
    }
    buffer_.push_back(kEsc);  // the ESC starts a sequence, which goes on in these bytes
    tail_since_ = now_ns;
    return bytes;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (skipping_ == Skip::kCsi) {
      if (is_param(c) || is_intermediate(c)) {
        continue;
      }
      skipping_ = Skip::kNone;
      return bytes.substr(is_final(c) ? i + 1 : i);
    }
    if (skipping_ == Skip::kOsc && c == 0x07) {
      skipping_ = Skip::kNone;
      return bytes.substr(i + 1);
    }
    if (c == kEsc) {
      if (i + 1 == bytes.size()) {
        skipped_escape_ = true;
        break;
      }
      skipping_ = Skip::kNone;
      return bytes.substr(bytes[i + 1] == '\\' ? i + 2 : i);
    }
  }
  skipped_at_ = now_ns;
  return {};
}

std::size_t KeyDecoder::parse(Decoded& out, bool force) {
  const Scan s{buffer_, out, force};
  std::size_t pos = 0;
  while (pos < buffer_.size()) {
    const std::size_t start = pos;
    if (parse_one(s, pos) == Parse::kIncomplete) {
      buffer_.erase(0, start);
      return start;
    }
  }
  buffer_.clear();
  return std::string::npos;
}

}  // namespace vorline::terminal
