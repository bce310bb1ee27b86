// PCX decoding from bytes already in memory: the header check, the layout of a picture on
// the graphics screen, the palette block and the run-length decoder.

#include "kit/pcx.h"

#include <algorithm>
#include <cstring>

#include "kit/detail/pcx_decoder.h"

namespace vorline::kit {

namespace {

constexpr std::uint8_t kPcxManufacturer = 10;
constexpr std::uint8_t kFirstVersionWithPalette = 5;
constexpr std::uint8_t kCountFlag = 0xC0;
constexpr std::uint8_t kCountMask = 0x3F;

std::uint16_t word_at(std::span<const std::uint8_t, kPcxHeaderSize> header, std::size_t offset) {
  return static_cast<std::uint16_t>(header[offset] | (header[offset + 1] << 8));
}

}  // namespace

bool is_pcx_picture(std::span<const std::uint8_t> first_bytes) {
  if (first_bytes.size() < kPcxHeaderSize || first_bytes[0] != kPcxManufacturer) {
    return false;
  }
  const std::uint8_t version = first_bytes[1];
  const std::uint8_t encoding = first_bytes[2];
  const std::uint8_t bits = first_bytes[3];
  const bool known_version = version == 0 || (version >= 2 && version <= 5);
  const bool known_bits = bits == 1 || bits == 2 || bits == 4 || bits == 8;
  return known_version && encoding == 1 && known_bits;
}

PcxCheck pcx_header_status(std::span<const std::uint8_t> first_bytes) {
  // An empty file has no header at all.
  if (first_bytes.empty()) {
    return PcxCheck::kNotPicture;
  }
  // Every PCX file begins with the manufacturer byte 10; anything else is not a PCX file.
  // Nothing else is looked at here: whether the rest makes a usable picture shows only when
  // it is drawn.
  if (first_bytes[0] != kPcxManufacturer) {
    return PcxCheck::kNotPicture;
  }
  return PcxCheck::kPasses;
}

PcxLayout pcx_layout(std::span<const std::uint8_t, kPcxHeaderSize> header) {
  PcxLayout layout;
  layout.version = header[1];
  // Planes (offset 65) times bytes per line (offset 66) is one scan line of decoded data,
  // whatever the bits per pixel: each decoded byte is one pixel. Both come straight from
  // the file, so 0 and 255 x 65535 are possible and only bound the decoding, never a buffer.
  layout.scan_line = static_cast<std::size_t>(header[65]) * word_at(header, 66);

  const int x_min = word_at(header, 4);
  const int y_min = word_at(header, 6);
  const int x_max = word_at(header, 8);
  const int y_max = word_at(header, 10);
  // Bounds that run backwards describe no picture: there is nothing to draw.
  if (x_max < x_min || y_max < y_min) {
    return layout;
  }
  // The picture is clipped at the right and bottom edges only, so one that begins past
  // either edge has no pixel on the screen.
  if (x_min >= kScreenWidth || y_min >= kScreenHeight) {
    return layout;
  }

  const int width = x_max - x_min + 1;
  const int height = y_max - y_min + 1;
  layout.top = y_min;
  // The screen takes a picture in groups of four pixels: its left edge snaps down to a
  // multiple of four, so Xmin = 2 starts at column 0.
  layout.left = x_min & ~3;
  // At most 320 - Xmin columns and 200 - Ymin rows are shown, counted from Xmin and Ymin
  // even though the left edge moved.
  layout.shown_width = std::min(width, kScreenWidth - x_min);
  layout.shown_rows = std::min(height, kScreenHeight - y_min);
  // Whole groups of four are written, so up to three columns right of the picture get the
  // next bytes of the scan line, but never bytes of the following line and never a column
  // past the screen's edge.
  const std::size_t groups = (static_cast<std::size_t>(layout.shown_width) + 3) / 4 * 4;
  layout.written_width = static_cast<int>(
      std::min({groups, layout.scan_line, static_cast<std::size_t>(kScreenWidth - layout.left)}));
  return layout;
}

bool apply_pcx_palette(const PcxLayout& layout,
                       std::span<const std::uint8_t, kPcxPaletteBlockSize> block, Screen& screen) {
  // Files before version 5 have no 256-colour palette; their last bytes are image data.
  if (layout.version < kFirstVersionWithPalette) {
    return false;
  }
  // A version 5 file need not carry the block; without the marker the bytes are image data
  // and the palette stays as the mode change left it.
  if (block[0] != kPcxPaletteMarker) {
    return false;
  }
  Palette palette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The file holds 8 bits a channel; the colour registers hold 6.
    palette[i] = Rgb6{static_cast<std::uint8_t>(block[1 + 3 * i] / 4),
                      static_cast<std::uint8_t>(block[2 + 3 * i] / 4),
                      static_cast<std::uint8_t>(block[3 + 3 * i] / 4)};
  }
  screen.set_palette(palette);
  return true;
}

PcxRowDecoder::PcxRowDecoder(const PcxLayout& layout, Screen& screen)
    : layout_(layout), screen_(screen) {
  // When no byte of any scan line reaches the screen (nothing shown, or empty scan lines)
  // the data is not needed at all.
  if (!layout_.draws_anything()) {
    row_ = layout_.shown_rows;
  }
}

void PcxRowDecoder::put_current_row() {
  const std::size_t count = std::min(column_, static_cast<std::size_t>(layout_.written_width));
  if (count == 0) {
    return;
  }
  screen_.put_row(layout_.left, layout_.top + row_,
                  std::span<const std::uint8_t>(row_buffer_.data(), count));
}

void PcxRowDecoder::next_row() {
  put_current_row();
  ++row_;
  column_ = 0;
}

void PcxRowDecoder::emit_run(std::uint8_t value, std::size_t count) {
  const auto written = static_cast<std::size_t>(layout_.written_width);
  while (count > 0 && !done()) {
    const std::size_t take = std::min(count, layout_.scan_line - column_);
    if (column_ < written) {
      const std::size_t end = std::min(column_ + take, written);
      std::fill(row_buffer_.begin() + static_cast<std::ptrdiff_t>(column_),
                row_buffer_.begin() + static_cast<std::ptrdiff_t>(end), value);
    }
    column_ += take;
    count -= take;
    if (column_ == layout_.scan_line) {
      next_row();
    }
  }
}

void PcxRowDecoder::feed(std::span<const std::uint8_t> chunk) {
  const std::uint8_t* in = chunk.data();
  const std::uint8_t* const end = in + chunk.size();
  if (awaiting_value_ && in != end && !done()) {
    awaiting_value_ = false;
    emit_run(*in++, pending_count_);
  }
  // The loop works on local copies: the row buffer holds bytes, and a store through a byte
  // pointer could otherwise be taken to change the members on every pass.
  const std::size_t line = layout_.scan_line;
  const auto written = static_cast<std::size_t>(layout_.written_width);
  std::uint8_t* const buffer = row_buffer_.data();
  std::size_t column = column_;
  while (in != end && !done()) {
    const std::uint8_t byte = *in++;
    if (byte < kCountFlag) {
      // The common case, a byte standing for itself.
      if (column < written) {
        buffer[column] = byte;
      } else {
        // Past the shown columns only where the line ends matters. A wide picture's lines
        // lie mostly there, so literals are passed over eight at a time until a group
        // holds a count (a byte with both top bits set).
        std::size_t room = std::min(static_cast<std::size_t>(end - in), line - column - 1);
        while (room >= 8) {
          std::uint64_t group = 0;
          std::memcpy(&group, in, sizeof group);
          if ((group & (group << 1) & 0x8080808080808080u) != 0) {
            break;
          }
          in += 8;
          column += 8;
          room -= 8;
        }
      }
      if (++column == line) {
        column_ = column;
        next_row();
        column = 0;
      }
      continue;
    }
    // A count: its low six bits (0 is allowed and repeats nothing) times the next byte,
    // which may be in the next chunk.
    const std::size_t count = byte & kCountMask;
    if (in == end) {
      awaiting_value_ = true;
      pending_count_ = count;
      break;
    }
    const std::uint8_t value = *in++;
    if (column + count < line) {
      // The run ends inside this line: it is either written, skipped whole where the line
      // is not shown, or both.
      if (column < written) {
        const std::size_t stop = std::min(column + count, written);
        for (std::size_t c = column; c < stop; ++c) {
          buffer[c] = value;
        }
      }
      column += count;
      continue;
    }
    column_ = column;
    emit_run(value, count);
    column = column_;
  }
  column_ = column;
}

void PcxRowDecoder::finish() {
  // Truncated data: the row being decoded shows what it got. A count byte with no value
  // after it adds nothing.
  if (!done()) {
    put_current_row();
  }
  row_ = layout_.shown_rows;
  awaiting_value_ = false;
}

PcxDraw draw_pcx(std::span<const std::uint8_t> file, Screen& screen) {
  // A file too short for the 128-byte header does not say where its picture goes.
  if (file.size() < kPcxHeaderSize) {
    return PcxDraw::kNoValidHeader;
  }
  if (pcx_header_status(file) != PcxCheck::kPasses) {
    return PcxDraw::kNoValidHeader;
  }

  const PcxLayout layout = pcx_layout(file.first<kPcxHeaderSize>());
  // The palette block, if any, is the file's last 769 bytes; a shorter file cannot have one.
  if (file.size() >= kPcxPaletteBlockSize) {
    apply_pcx_palette(layout, file.last<kPcxPaletteBlockSize>(), screen);
  }
  PcxRowDecoder decoder(layout, screen);
  decoder.feed(file.subspan(kPcxHeaderSize));
  decoder.finish();
  return PcxDraw::kDrawn;
}

}  // namespace vorline::kit
