#include "terminal/input/key_decoder.h"

#include <charconv>

#include "terminal/input/scan_codes.h"

namespace vorline::terminal {

namespace {

constexpr char kEsc = '\x1b';

bool is_param(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// Splits "a;b:c;d" into fields by ';', each field into numbers by ':'. Empty numbers are
// 0, which every field treats as "not given".
struct Params {
  std::vector<std::vector<int>> fields;
  int get(std::size_t field, std::size_t sub, int fallback) const {
    if (field >= fields.size() || sub >= fields[field].size()) {
      return fallback;
    }
    const int v = fields[field][sub];
    return v == 0 ? fallback : v;
  }
  bool has_sub(std::size_t field, std::size_t sub) const {
    return field < fields.size() && sub < fields[field].size();
  }
};

Params split_params(std::string_view p) {
  Params out;
  out.fields.emplace_back();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != ';' && p[i] != ':') {
      continue;
    }
    int value = 0;
    std::from_chars(p.data() + start, p.data() + i, value);
    out.fields.back().push_back(value);
    if (i < p.size() && p[i] == ';') {
      out.fields.emplace_back();
    }
    start = i + 1;
  }
  return out;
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

// The key of a legacy or kitty `CSI n ~` sequence, 0 if none.
std::uint32_t tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return key::kHome;
    case 2:
      return key::kInsert;
    case 3:
      return key::kDelete;
    case 4:
    case 8:
      return key::kEnd;
    case 5:
      return key::kPageUp;
    case 6:
      return key::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return key::kF1 + static_cast<std::uint32_t>(n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return key::kF1 + static_cast<std::uint32_t>(n - 12);
    case 23:
    case 24:
      return key::kF1 + static_cast<std::uint32_t>(n - 13);
    case 57427:
      return key::kKpBegin;
    default:
      return 0;
  }
}

// Keys sent as CSI or SS3 with a letter as the final byte.
std::uint32_t letter_key(char f) {
  switch (f) {
    case 'A':
      return key::kUp;
    case 'B':
      return key::kDown;
    case 'C':
      return key::kRight;
    case 'D':
      return key::kLeft;
    case 'E':
      return key::kKpBegin;
    case 'F':
      return key::kEnd;
    case 'H':
      return key::kHome;
    case 'P':
      return key::kF1;
    case 'Q':
      return key::kF1 + 1;
    case 'S':
      return key::kF1 + 3;
    default:
      return 0;
  }
}

// SS3 forms: the letters above (F3 is SS3 R here, where CSI R would be a cursor report),
// and the keypad in application keypad mode.
std::uint32_t ss3_key(char f) {
  if (f == 'R') {
    return key::kF1 + 2;
  }
  if (f == 'M') {
    return key::kKpEnter;
  }
  if (f >= 'p' && f <= 'y') {
    return key::kKp0 + static_cast<std::uint32_t>(f - 'p');
  }
  switch (f) {
    case 'j':
      return key::kKpMultiply;
    case 'k':
      return key::kKpAdd;
    case 'l':
      return key::kKpSeparator;
    case 'm':
      return key::kKpSubtract;
    case 'n':
      return key::kKpDecimal;
    case 'o':
      return key::kKpDivide;
    case 'X':
      return key::kKpEqual;
    default:
      return letter_key(f);
  }
}

// A byte that is a key by itself.
std::uint32_t byte_key(unsigned char b) {
  switch (b) {
    case '\r':
    case '\n':
      return key::kEnter;
    case '\t':
      return key::kTab;
    case 0x08:
    case 0x7F:
      return key::kBackspace;
    case 0x00:
      return key::kSpace;  // Ctrl-Space
    case 0x1C:
      return '\\';
    case 0x1D:
      return ']';
    case 0x1E:
      return '6';
    case 0x1F:
      return '-';
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) {
    return static_cast<std::uint32_t>('a' + b - 1);  // Ctrl+letter
  }
  return b;
}

void add_key(Decoded& out, std::uint32_t k, KeyAction action, bool csi, bool event_given) {
  if (k == 0) {
    return;
  }
  out.keys.push_back(KeyEvent{k, action, csi, event_given});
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
  const Params p = split_params(params);
  // Field 1 is "mods:event" in every key form.
  const int event = p.get(1, 1, 1);
  const bool event_given = p.has_sub(1, 1);
  const KeyAction action = action_of(event);
  switch (final_byte) {
    case 'u':
      add_key(out, static_cast<std::uint32_t>(p.get(0, 0, 0)), action, true, event_given);
      return;
    case '~': {
      const std::uint32_t k = tilde_key(p.get(0, 0, 0));
      if (k == 0) {
        break;
      }
      add_key(out, k, action, true, event_given);
      return;
    }
    case 'Z':  // Shift+Tab
      add_key(out, key::kTab, action, true, event_given);
      return;
    default: {
      // Letter forms carry no number of their own: nothing, or 1 before the modifiers.
      const std::uint32_t k = letter_key(final_byte);
      if (k == 0 || p.get(0, 0, 1) != 1) {
        break;
      }
      add_key(out, k, action, true, event_given);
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

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ns, Decoded& out) {
  // What waited past its timeout before these bytes were read is settled on its own: the
  // bytes came too late to belong to it.
  expire(now_ns, out);
  const std::size_t before = buffer_.size();
  buffer_.append(bytes);
  const std::size_t tail = parse(out, false);
  // A tail that began in these bytes waits from now; an older one keeps its time.
  if (tail != std::string::npos && tail >= before) {
    tail_since_ = now_ns;
  }
  if (buffer_.size() > kMaxPending) {
    buffer_.clear();
  }
}

void KeyDecoder::expire(std::int64_t now_ns, Decoded& out) {
  if (buffer_.empty() || now_ns - tail_since_ < timeout_for_tail()) {
    return;
  }
  parse(out, true);
  buffer_.clear();
}

std::int64_t KeyDecoder::deadline() const {
  if (buffer_.empty()) {
    return kNever;
  }
  return tail_since_ + timeout_for_tail();
}

std::int64_t KeyDecoder::timeout_for_tail() const {
  if (buffer_.size() >= 2 && buffer_[0] == kEsc) {
    const char c = buffer_[1];
    if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
      return kStringTimeoutNs;
    }
  }
  return kEscTimeoutNs;
}

std::size_t KeyDecoder::parse(Decoded& out, bool force) {
  std::size_t pos = 0;
  while (pos < buffer_.size()) {
    const std::size_t start = pos;
    if (parse_one(pos, out, force) == Parse::kIncomplete) {
      buffer_.erase(0, start);
      return start;
    }
  }
  buffer_.clear();
  return std::string::npos;
}

KeyDecoder::Parse KeyDecoder::parse_one(std::size_t& pos, Decoded& out, bool force) {
  const std::string_view b = buffer_;
  const std::size_t n = b.size();
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  const unsigned char c = at(pos);

  if (c == kEsc) {
    if (pos + 1 == n) {
      if (!force) {
        return Parse::kIncomplete;
      }
      add_key(out, key::kEscape, KeyAction::kPress, false, false);
      ++pos;
      return Parse::kDone;
    }
    const unsigned char next = at(pos + 1);
    if (next == '[') {
      std::size_t i = pos + 2;
      if (i == n) {
        if (!force) {
          return Parse::kIncomplete;
        }
        // ESC then '[' typed quickly, not a sequence.
        add_key(out, key::kEscape, KeyAction::kPress, false, false);
        ++pos;
        return Parse::kDone;
      }
      if (at(i) == '[') {
        // The Linux console's F1 ... F5: ESC [ [ A ... E.
        if (i + 1 == n) {
          if (!force) {
            return Parse::kIncomplete;
          }
          pos = n;
          return Parse::kDone;
        }
        const unsigned char f = at(i + 1);
        if (f >= 'A' && f <= 'E') {
          add_key(out, key::kF1 + static_cast<std::uint32_t>(f - 'A'), KeyAction::kPress, false,
                  false);
        }
        pos = i + 2;
        return Parse::kDone;
      }
      const std::size_t params_start = i;
      while (i < n && is_param(at(i))) {
        ++i;
      }
      const std::size_t inter_start = i;
      while (i < n && is_intermediate(at(i))) {
        ++i;
      }
      if (i == n) {
        if (!force) {
          return Parse::kIncomplete;
        }
        pos = n;  // an unfinished sequence is dropped
        return Parse::kDone;
      }
      if (!is_final(at(i))) {
        // Broken off by a byte that cannot be part of it: drop what came so far.
        pos = i;
        return Parse::kDone;
      }
      decode_csi(b.substr(pos, i + 1 - pos), b.substr(params_start, inter_start - params_start),
                 b.substr(inter_start, i - inter_start), static_cast<char>(at(i)), out);
      pos = i + 1;
      return Parse::kDone;
    }
    if (next == 'O') {
      if (pos + 2 == n) {
        if (!force) {
          return Parse::kIncomplete;
        }
        add_key(out, key::kEscape, KeyAction::kPress, false, false);
        ++pos;
        return Parse::kDone;
      }
      const std::uint32_t k = ss3_key(static_cast<char>(at(pos + 2)));
      if (k != 0) {
        add_key(out, k, KeyAction::kPress, false, false);
      } else {
        add_reply(out, b.substr(pos, 3));
      }
      pos += 3;
      return Parse::kDone;
    }
    if (next == ']' || next == 'P' || next == '_' || next == '^' || next == 'X') {
      // A string up to ST (ESC \); an OSC may also end with BEL.
      for (std::size_t i = pos + 2; i < n; ++i) {
        if (next == ']' && at(i) == 0x07) {
          add_reply(out, b.substr(pos, i + 1 - pos));
          pos = i + 1;
          return Parse::kDone;
        }
        if (at(i) == kEsc && i + 1 < n && at(i + 1) == '\\') {
          add_reply(out, b.substr(pos, i + 2 - pos));
          pos = i + 2;
          return Parse::kDone;
        }
      }
      if (!force) {
        return Parse::kIncomplete;
      }
      pos = n;
      return Parse::kDone;
    }
    // ESC followed by a byte that starts no sequence: the Escape key, then that byte as a
    // key of its own (Alt+key in some terminals, ESC and a key merged by tmux in others).
    add_key(out, key::kEscape, KeyAction::kPress, false, false);
    ++pos;
    return Parse::kDone;
  }

  if (c < 0x80) {
    add_key(out, byte_key(c), KeyAction::kPress, false, false);
    ++pos;
    return Parse::kDone;
  }

  // A character outside ASCII: a key with no scan code, but its bytes belong together.
  const std::size_t len = utf8_length(c);
  if (len == 0) {
    ++pos;  // a stray byte
    return Parse::kDone;
  }
  if (pos + len > n) {
    if (!force) {
      return Parse::kIncomplete;
    }
    pos = n;
    return Parse::kDone;
  }
  std::uint32_t cp = c & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char cont = at(pos + i);
    if ((cont & 0xC0) != 0x80) {
      pos += i;  // broken sequence: skip what was read
      return Parse::kDone;
    }
    cp = (cp << 6) | (cont & 0x3Fu);
  }
  add_key(out, cp, KeyAction::kPress, false, false);
  pos += len;
  return Parse::kDone;
}

}  // namespace vorline::terminal
