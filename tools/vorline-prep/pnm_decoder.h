#pragma once
// Binary PGM and PPM (P5, P6) at 8 bits (maxval 255) or 16 (maxval 65535), read a row at a
// time. The other PNM kinds and levels (text forms, bitmaps, other maxvals) are left to
// libvips, once their header is read here: a broken header, a size past the limits or, where
// the file's length is known, too few bytes for the samples it declares is refused first
// (libvips' text reader would spend seconds on a few bytes that declare millions of pixels).

#include <cstdint>

#include "decoded_rows.h"
#include "input_source.h"

namespace vorline::prep {

DecodeResult decode_pnm(InputSource& source, RowSink& sink, std::uint64_t max_pixels);

}  // namespace vorline::prep
