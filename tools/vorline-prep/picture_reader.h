#pragma once
// Reading an input picture into the grey picture the tone stage works on. PNG, JPEG and
// binary PNM are decoded by their own libraries (libpng, libjpeg-turbo) and this tool's PNM
// and PCX readers; the other formats, and the rarer variants of those, by libvips (WebP,
// HEIC/AVIF, TIFF, GIF, ImageMagick for BMP and TGA), opened only when a picture needs it.
// Colours go through the picture's ICC profile to sRGB, an EXIF orientation is applied, and
// the picture is shrunk row by row as it is decoded, so that it is never held whole at full
// size.

#include <cstdint>
#include <span>
#include <string>

#include "image.h"

namespace vorline::prep {

// Larger pictures are refused by the size their header declares, before they are decoded.
inline constexpr std::uint64_t kMaxInputPixels = 1'000'000'000;
// GIF, HEIC/AVIF, BMP and TGA pictures are decoded whole by their libraries, so they have a
// smaller limit of their own.
inline constexpr std::uint64_t kMaxWholePixels = 100'000'000;

enum class ReadStatus {
  kOk,
  kUnreadable,   // cannot be opened or read: missing, a directory, a device, too large
  kUnsupported,  // not in a format that is read
  kDamaged,      // a known format, but the data cannot be decoded, or ends too soon
};

struct GreyRead {
  ReadStatus status = ReadStatus::kOk;
  std::string error;  // for a failure: why, in words for the user ("truncated")
  GreyPicture grey;
};

struct WholeRead {
  ReadStatus status = ReadStatus::kOk;
  std::string error;
  RgbaImage image;
};

// The picture in the regular file or named pipe at `path` (a pipe without a writer reads as
// empty; devices and sockets are refused), right side up, in sRGB, over black, as linear
// luminance at working_size(width, height, enlarge) of the picture as shown.
GreyRead read_grey_picture(const std::string& path, bool enlarge);

// The same from bytes in memory. BMP and TGA, read through ImageMagick from a file, are not
// read from memory.
// `max_pixels` lowers the pixel limit (the fuzzer's).
GreyRead read_grey_picture(std::span<const std::uint8_t> bytes, bool enlarge,
                           std::uint64_t max_pixels = kMaxInputPixels);

// The whole picture at full size as 8-bit sRGB with alpha, right side up: for pictures
// small enough to hold (the text-art scorer's). Refused past kMaxWholePixels.
WholeRead read_whole_picture(const std::string& path);

}  // namespace vorline::prep
