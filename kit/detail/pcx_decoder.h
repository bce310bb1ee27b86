#pragma once
// Private to the kit: its own sources, its tests and the fuzzer include this; the converter
// draws pictures through Kit::show_pcx and never sees the decoder. The build defines
// VORLINE_KIT_INTERNALS for those targets alone, so an include from anywhere else fails.
#ifndef VORLINE_KIT_INTERNALS
#error "kit/detail/ is private to the kit: draw pictures through Kit::show_pcx"
#endif
//
// The pieces of PCX drawing that both the in-memory and the file side share: where a picture
// lands on the screen, the palette block at the end of the file, and a row decoder that is
// fed the image data in chunks and stops wanting more once the last shown row is on screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kit/pcx.h"
#include "kit/screen.h"

namespace vorline::kit {

// The palette block: the marker byte 12 and 256 red, green, blue triples.
inline constexpr std::size_t kPcxPaletteBlockSize = 769;
inline constexpr std::uint8_t kPcxPaletteMarker = 12;

// Where a picture goes, worked out from its header alone.
struct PcxLayout {
  int left = 0;               // first screen column: Xmin rounded down to a multiple of 4
  int top = 0;                // first screen row: Ymin
  int shown_width = 0;        // picture columns that fit on the screen (at most 320 - Xmin)
  int written_width = 0;      // decoded bytes of each scan line that reach the screen
  int shown_rows = 0;         // scan lines that reach the screen (at most 200 - Ymin)
  std::size_t scan_line = 0;  // decoded bytes in one scan line: planes * bytes per line
  std::uint8_t version = 0;

  bool draws_anything() const { return shown_rows > 0 && written_width > 0; }
};

// The layout of a picture from a full 128-byte header. Never fails: a header whose bounds
// lie off the screen or run backwards gives a layout that draws nothing.
PcxLayout pcx_layout(std::span<const std::uint8_t, kPcxHeaderSize> header);

// Loads the palette block into the screen when the header's version has one and the block
// starts with its marker; `block` is the file's last 769 bytes. Returns whether it did.
bool apply_pcx_palette(const PcxLayout& layout,
                       std::span<const std::uint8_t, kPcxPaletteBlockSize> block, Screen& screen);

// Decodes the run-length coded image data into screen rows. The data may arrive in chunks of
// any size; a run may cross a chunk boundary and the end of a scan line.
class PcxRowDecoder {
 public:
  PcxRowDecoder(const PcxLayout& layout, Screen& screen);

  // Every shown row is on the screen: the rest of the data is not needed.
  bool done() const { return row_ >= layout_.shown_rows; }
  // The shown rows decoded whole so far.
  int rows_done() const { return row_; }

  // Decodes the chunk, putting each completed row on the screen. Bytes after the last shown
  // row are ignored.
  void feed(std::span<const std::uint8_t> chunk);

  // The data has ended: a partly decoded row shows the bytes it got, and the rows after it
  // keep what the screen held.
  void finish();

 private:
  // Hands `count` copies of `value` to the scan line being decoded, moving on to the next
  // line as each one fills. The part of a line past the written width costs one step a run.
  void emit_run(std::uint8_t value, std::size_t count);
  // Puts the decoded part of the current scan line on the screen.
  void put_current_row();
  void next_row();

  PcxLayout layout_;
  Screen& screen_;
  std::array<std::uint8_t, kScreenWidth> row_buffer_{};
  int row_ = 0;                  // scan line being decoded, counted from the picture's top
  std::size_t column_ = 0;       // decoded bytes of that scan line so far
  bool awaiting_value_ = false;  // a count byte was the last byte of the previous chunk
  std::size_t pending_count_ = 0;
};

}  // namespace vorline::kit
