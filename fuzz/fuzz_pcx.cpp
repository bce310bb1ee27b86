// Fuzz target: any bytes, as the header check and as a whole PCX file drawn on the graphics
// screen, once whole and once fed to the row decoder in small chunks. Nothing may read or
// write outside a buffer, nothing may hang, and the two drawings must agree.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kit/detail/pcx_decoder.h"
#include "kit/pcx.h"
#include "kit/screen.h"

namespace {

void draw_bytes(const std::uint8_t* data, std::size_t size) {
  namespace kit = vorline::kit;
  const std::span<const std::uint8_t> bytes(data, size);
  kit::Screen screen;
  screen.set_mode(kit::kGraphicsMode);
  (void)kit::pcx_header_status(bytes.first(std::min(size, kit::kPcxHeaderSize)));
  if (kit::draw_pcx(bytes, screen) != kit::PcxDraw::kDrawn) {
    return;
  }

  // The file side feeds the data in chunks: any chunk size must draw the same pixels.
  kit::Screen chunked;
  chunked.set_mode(kit::kGraphicsMode);
  kit::PcxRowDecoder decoder(kit::pcx_layout(bytes.first<kit::kPcxHeaderSize>()), chunked);
  const std::size_t step = bytes.back() % 17 + 1;
  for (std::size_t at = kit::kPcxHeaderSize; at < size && !decoder.done(); at += step) {
    decoder.feed(bytes.subspan(at, std::min(step, size - at)));
  }
  decoder.finish();
  if (!std::equal(screen.pixels().begin(), screen.pixels().end(), chunked.pixels().begin())) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  draw_bytes(data, size);
  return 0;
}
