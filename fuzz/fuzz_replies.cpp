// Fuzz target: any bytes as the terminal's answers to the takeover's questions, framed by
// the key decoder and read into the terminal's profile as the device reads them. Nothing may read
// or write outside a buffer or hang; a reply parsed again from its own bytes is the same reply (the
// framing and the parser agree); and every figure the profile keeps lies within the bounds it
// believes. A mouse report read from a reply names a cell from 1 on and at most one wheel step.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/input/key_decoder.h"
#include "terminal/input/mouse_report.h"
#include "terminal/input/reply.h"
#include "terminal/presenters/presenter_table.h"
#include "terminal/profile/reported_figures.h"
#include "terminal/profile/terminal_profile.h"

namespace {

namespace terminal = vorline::terminal;

bool within(int value, int max) { return value >= 0 && value <= max; }

void read_replies(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  terminal::KeyDecoder decoder;
  terminal::Decoded decoded;
  decoder.feed(bytes, 0, decoded);
  decoder.expire(terminal::KeyDecoder::kStringTimeoutNs, decoded);

  for (const terminal::Reply& reply : decoded.replies) {
    if (terminal::parse_reply(reply.bytes) != reply) {
      std::abort();
    }
    for (const int n : reply.numbers) {
      if (!within(n, terminal::kNumberLimit)) {
        std::abort();
      }
    }
    if (const auto mouse = terminal::read_mouse_report(reply)) {
      const bool wheel = mouse->event == terminal::MouseEvent::kWheel;
      if (mouse->col < 1 || mouse->row < 1 || !within(mouse->button, 3) ||
          std::abs(mouse->wheel_x) + std::abs(mouse->wheel_y) != (wheel ? 1 : 0)) {
        std::abort();
      }
    }
  }
  const terminal::CellGeometry window{100, 40, 0, 0};
  const terminal::TerminalProfile profile =
      terminal::build_profile({.term = "xterm-256color"}, decoded.replies, window);
  (void)terminal::choose_presenter(profile, window);

  const terminal::TerminalAnswers& a = profile.answers;
  if (!within(a.cell_px_w, terminal::kMaxCellPx) || !within(a.cell_px_h, terminal::kMaxCellPx) ||
      !within(a.colour_registers, terminal::kMaxColourRegisters) ||
      !within(a.sixel_max_w, terminal::kMaxImageExtentPx) ||
      !within(a.sixel_max_h, terminal::kMaxImageExtentPx)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_replies(data, size);
  return 0;
}
