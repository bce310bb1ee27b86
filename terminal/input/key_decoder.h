#pragma once
// Turns the bytes a terminal sends into key events and replies to queries. Pure: no I/O, the
// caller passes the time at which it read each batch of bytes.
//
// Keys come in two families. Under the kitty keyboard protocol every key is a CSI sequence
// (`CSI code ; mods : event u`, `CSI 1 ; mods : event A`..`D`, `CSI n ; mods : event ~`) with
// presses, repeats and releases. Everywhere else a key is a byte (printable ASCII, CR, LF,
// Tab, a control character) or a legacy sequence (CSI A..D, SS3 A..D in application cursor
// mode, SS3 keypad forms, CSI n ~) that only says "this key was struck". An ESC byte is a key
// of its own unless more of a sequence follows within a short timeout.
//
// Replies to the queries the device sends (`CSI ? flags u`, the primary device attributes
// `CSI ? ... c`) and every other CSI, OSC, DCS, APC, PM or SOS string that no key sends are
// handed back as replies and never become keys. A string ends at ST (an OSC also at BEL);
// any other ESC breaks it off and starts a sequence of its own, as in a terminal's parser.
// The legacy forms' keys are looked up in key_tables.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/no_deadline.h"
#include "terminal/input/reply.h"

namespace vorline::terminal {

enum class KeyAction : std::uint8_t { kPress, kRepeat, kRelease };

// The modifiers a CSI key names (`CSI 1 ; 2 C` is Shift+Right in the legacy and the kitty
// encodings alike): its modifier field less one, as both encode it.
namespace mod {
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kCtrl = 4;
}  // namespace mod

struct KeyEvent {
  std::uint32_t key = 0;  // code point or functional key (terminal/input/scan_codes.h)
  KeyAction action = KeyAction::kPress;
  // Sent as a CSI sequence. Under the kitty protocol such a key also reports its release.
  bool csi = false;
  // The sequence named its event type (":1", ":2", ":3"), which only the kitty protocol does.
  bool event_given = false;
  std::uint8_t mods = 0;  // mod:: bits
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct Decoded {
  std::vector<KeyEvent> keys;
  std::vector<Reply> replies;
  void clear() {
    keys.clear();
    replies.clear();
  }
};

class KeyDecoder {
 public:
  // How long an ESC, or the start of a sequence, waits for the rest before it counts as
  // typed keys. Terminals write a sequence in one go, so its bytes arrive together.
  static constexpr std::int64_t kEscTimeoutNs = 35'000'000;
  // How long an unfinished OSC, DCS or APC string may take before it is dropped.
  static constexpr std::int64_t kStringTimeoutNs = 500'000'000;
  // The longest sequence or string kept: a longer one is dropped whole, never read as keys.
  static constexpr std::size_t kMaxPending = 1 << 16;

  // Bytes read at `now_ns`, appended to what was left unfinished.
  void feed(std::string_view bytes, std::int64_t now_ns, Decoded& out);
  // Settles what has waited its timeout by `now_ns`: a lone ESC becomes the Escape key.
  void expire(std::int64_t now_ns, Decoded& out);
  // When expire() next has work, or kit::kNoDeadline.
  std::int64_t deadline() const;
  bool pending() const { return !buffer_.empty() || skipping_ != Skip::kNone; }

 private:
  // Decodes what it can from the buffer and keeps an unfinished tail; returns where the tail
  // began in the buffer as it was, or npos when nothing is left. `force` settles every tail.
  std::size_t parse(Decoded& out, bool force);
  std::int64_t timeout_for_tail() const;

  // A sequence that grows past kMaxPending unfinished is skipped as it arrives, up to its
  // end: a CSI sequence's final byte; a string's ST, an OSC's BEL, or an ESC that starts a
  // new sequence. Nothing inside it becomes a key, and what follows it is read as ever.
  enum class Skip : std::uint8_t { kNone, kCsi, kString, kOsc };
  void start_skipping(std::int64_t now_ns);
  // Skips what belongs to the sequence; returns the bytes after its end.
  std::string_view skip(std::string_view bytes, std::int64_t now_ns);
  // Skipping ends when no byte has come for the timeout of the sequence's kind.
  std::int64_t skip_timeout() const;

  std::string buffer_;
  std::int64_t tail_since_ = 0;  // when the unfinished tail began waiting
  Skip skipping_ = Skip::kNone;
  bool skipped_escape_ = false;  // the last byte skipped was an ESC, the end not yet known
  std::int64_t skipped_at_ = 0;  // when the last skipped bytes came
};

}  // namespace vorline::terminal
