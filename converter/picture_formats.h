#pragma once
// Picture formats that people have at hand, told by their first bytes, so that a photo given
// in place of a PCX picture is named for what it is.

#include <cstdint>
#include <span>

namespace vorline::converter {

// "PNG", "JPEG", "GIF", "WebP", "HEIC", "BMP" or "TIFF" when the bytes start such a file;
// nullptr otherwise (a PCX picture among them).
const char* picture_format_name(std::span<const std::uint8_t> first_bytes);

}  // namespace vorline::converter
