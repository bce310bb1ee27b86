#pragma once
// JPEG through libjpeg-turbo directly: baseline and progressive, grey and YCbCr or RGB,
// decoded at 1/2, 1/4 or 1/8 of its size where the final size allows (the DCT scaled), with
// its EXIF orientation and ICC profile. CMYK and YCCK pictures are left to libvips, which
// has a press profile for CMYK without one of its own. Any warning of the decoder is damage:
// a picture cut short, even one that still ends with the end marker, is refused, never
// filled in.

#include <cstdint>

#include "decoded_rows.h"
#include "input_source.h"

namespace vorline::prep {

DecodeResult decode_jpeg(InputSource& source, RowSink& sink, std::uint64_t max_pixels);

}  // namespace vorline::prep
