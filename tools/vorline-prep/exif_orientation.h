#pragma once
// The orientation tag (0x0112) of a picture's EXIF data: a TIFF header and its first
// directory, read within the bytes given and nothing more. JPEG carries them in an APP1
// segment after "Exif\0\0", PNG in its eXIf chunk.

#include <cstdint>
#include <span>

namespace vorline::prep {

// The orientation, 1 ... 8, from EXIF data that starts at its TIFF header ("II*\0" or
// "MM\0*"); 1 when there is no tag, the data is broken, or the value is no orientation.
int exif_orientation(std::span<const std::uint8_t> tiff);

// The same from a JPEG APP1 segment's contents, which start "Exif\0\0" (1 for anything else).
int exif_orientation_of_app1(std::span<const std::uint8_t> app1);

}  // namespace vorline::prep
