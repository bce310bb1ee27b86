#pragma once
// PNG through libpng directly, a row at a time: grey, palette, RGB, with or without alpha or
// a transparent colour, 1 to 16 bits, with its ICC profile and the orientation of its eXIf
// chunk. Interlaced pictures are left to libvips (their rows come in seven passes, so they
// are decoded whole either way). A picture cut short or whose data does not check is damaged.

#include <cstdint>

#include "decoded_rows.h"
#include "input_source.h"

namespace vorline::prep {

DecodeResult decode_png(InputSource& source, RowSink& sink, std::uint64_t max_pixels);

}  // namespace vorline::prep
