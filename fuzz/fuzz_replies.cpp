// Fuzz target: any bytes as the terminal's answers to the takeover burst, framed by the key
// decoder and read by everything that reads replies: the graphics probe and the terminal's
// identity. Nothing may read or write outside a buffer or hang; a reply parsed again from
// its own bytes is the same reply (the framing and the parser agree); and every figure the
// probe keeps lies within the bounds it believes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/input/key_decoder.h"
#include "terminal/input/reply.h"
#include "terminal/profile/graphics_probe.h"
#include "terminal/profile/quirks.h"
#include "terminal/profile/reported_figures.h"
#include "terminal/profile/terminal_identity.h"

namespace {

namespace terminal = vorline::terminal;

bool within(int value, int max) { return value >= 0 && value <= max; }

void read_replies(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  terminal::KeyDecoder decoder;
  terminal::Decoded decoded;
  decoder.feed(bytes, 0, decoded);
  decoder.expire(terminal::KeyDecoder::kStringTimeoutNs, decoded);

  terminal::GraphicsProbe probe;
  terminal::TerminalIdentity identity;
  for (const terminal::Reply& reply : decoded.replies) {
    if (terminal::parse_reply(reply.bytes) != reply) {
      std::abort();
    }
    for (const int n : reply.numbers) {
      if (!within(n, terminal::kNumberLimit)) {
        std::abort();
      }
    }
    (void)terminal::take_xtversion(reply, identity);
    (void)probe.take(reply);
  }
  (void)terminal::quirks_for(identity);

  const terminal::GraphicsCaps& caps = probe.caps();
  if (!within(caps.cell_px_w, terminal::kMaxCellPx) ||
      !within(caps.cell_px_h, terminal::kMaxCellPx) ||
      !within(caps.colour_registers, terminal::kMaxColourRegisters) ||
      !within(caps.sixel_max_w, terminal::kMaxImageExtentPx) ||
      !within(caps.sixel_max_h, terminal::kMaxImageExtentPx)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_replies(data, size);
  return 0;
}
