// Fuzz target: any bytes as what the terminal sends, through the key decoder. The first byte
// says how the rest is cut into reads. Nothing may read or write outside a buffer or hang,
// and how the bytes are cut must not change what they mean: read whole, or in small reads
// at the same moment, they give the same keys and replies. Reads that arrive far apart let
// the timeouts fire in between; once the last deadline has passed nothing may be pending.
// The same bytes made into the inside of a string from the terminal, repeated to any length
// (past the decoder's limit too) and cut into reads: no key may come out of the string,
// and a key after its end must come out as that key.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/input/key_decoder.h"

namespace {

namespace terminal = vorline::terminal;

constexpr std::int64_t kStart = 1'000'000'000;

// Settles everything: a moment after the longest timeout.
void settle(terminal::KeyDecoder& decoder, std::int64_t now, terminal::Decoded& out) {
  decoder.expire(now + terminal::KeyDecoder::kStringTimeoutNs, out);
  if (decoder.pending() || decoder.deadline() != vorline::kit::kNoDeadline) {
    std::abort();
  }
}

void decode_bytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return;
  }
  const std::size_t step = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  terminal::KeyDecoder whole;
  terminal::Decoded at_once;
  whole.feed(bytes, kStart, at_once);
  settle(whole, kStart, at_once);

  terminal::KeyDecoder cut;
  terminal::Decoded in_reads;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    cut.feed(bytes.substr(at, step), kStart, in_reads);
  }
  settle(cut, kStart, in_reads);
  if (in_reads.keys != at_once.keys || in_reads.replies != at_once.replies) {
    std::abort();
  }

  // Reads a little more than the escape timeout apart, so a tail waiting in one read is
  // settled before the next arrives; each deadline, once due, leaves nothing pending.
  terminal::KeyDecoder slow;
  terminal::Decoded out;
  std::int64_t now = kStart;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    slow.feed(bytes.substr(at, step), now, out);
    const std::int64_t due = slow.deadline();
    if (slow.pending() != (due != vorline::kit::kNoDeadline) || (slow.pending() && due < now)) {
      std::abort();
    }
    now += terminal::KeyDecoder::kEscTimeoutNs + 1;
  }
  if (slow.pending()) {
    slow.expire(slow.deadline(), out);
    if (slow.pending()) {
      std::abort();
    }
  }
}

// data[0]: which string, how often the rest repeats, how it is cut into reads.
void string_is_no_keys(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return;
  }
  const char introducers[] = {']', 'P', '_', '^', 'X'};
  const char introducer = introducers[data[0] % 5];
  // The inside of a string holds no ESC (that ends it) and, in an OSC, no BEL.
  std::string inside(reinterpret_cast<const char*>(data + 1), size - 1);
  for (char& c : inside) {
    if (c == '\x1b' || (introducer == ']' && c == '\a')) {
      c = ' ';
    }
  }
  const std::size_t repeat =
      std::min<std::size_t>(std::size_t{1} << (data[0] / 5 % 8 * 3),
                            3 * terminal::KeyDecoder::kMaxPending / inside.size() + 1);
  std::string bytes = std::string("\x1b") + introducer;
  for (std::size_t i = 0; i < repeat; ++i) {
    bytes += inside;
  }
  const std::size_t step = std::max<std::size_t>(bytes.size() / (data[0] % 7 + 1), 1);

  terminal::KeyDecoder decoder;
  terminal::Decoded out;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    decoder.feed(std::string_view(bytes).substr(at, step), kStart, out);
  }
  decoder.feed("\x1b", kStart, out);
  decoder.feed("\\", kStart, out);
  if (!out.keys.empty()) {
    std::abort();
  }
  decoder.feed("k", kStart, out);
  if (out.keys.size() != 1 || out.keys[0].key != 'k') {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode_bytes(data, size);
  string_is_no_keys(data, size);
  return 0;
}
