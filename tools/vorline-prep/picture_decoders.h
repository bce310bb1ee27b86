#pragma once
// Which decoder reads a picture: PNG, JPEG and binary PNM their own libraries' (libpng,
// libjpeg-turbo) and this tool's readers, through the picture's ICC profile (srgb_rows.h);
// everything else, and the variants those leave, libvips (vips_decoder.h).

#include <cstdint>
#include <string>

#include "decoded_rows.h"
#include "input_source.h"

namespace vorline::prep {

// The picture's rows to `rows`, from the source's first byte. `path` names the file, for the
// formats libvips reads by name (nullptr for memory and pipes).
DecodeResult decode_picture(InputSource& input, const std::string* path, RowSink& rows,
                            std::uint64_t max_pixels);

}  // namespace vorline::prep
