#pragma once
// The pictures read through libvips (vips_library.h): WebP, HEIC/AVIF, TIFF, GIF (its first
// frame), the PNG, JPEG and PNM variants the direct decoders leave to it, and BMP and TGA
// through ImageMagick. Only its streaming loaders are let near the data, plus ImageMagick
// told the format by name; colours go through the picture's ICC profile to sRGB (CMYK
// through a press profile), and decoder warnings count as damage.

#include <cstdint>
#include <string>

#include "decoded_rows.h"
#include "input_source.h"

namespace vorline::prep {

// The source from its first byte. `path` names the file for BMP and TGA, which ImageMagick
// reads by name (nullptr for memory and pipes, where they are refused).
DecodeResult decode_with_vips(InputSource& source, const std::string* path, RowSink& sink,
                              std::uint64_t max_pixels);

}  // namespace vorline::prep
