#pragma once
// Reading an input picture: the file's bytes, then stb_image's decoders. Both report what
// went wrong in words a user can act on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image.h"

namespace vorline::prep {

// Larger inputs are refused: a file by its size before it is read, a pipe once it has sent
// more, and a picture by the size its header declares, before it is decoded.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;
inline constexpr std::uint64_t kMaxInputPixels = 100'000'000;

enum class ReadStatus {
  kOk,
  kUnreadable,   // cannot be opened or read: missing, a directory, a device, too large
  kUnsupported,  // not in a format that is read (PNG, JPEG, BMP, GIF, TGA, PNM)
  kDamaged,      // a known format, but the data cannot be decoded
};

struct FileBytes {
  ReadStatus status = ReadStatus::kOk;
  std::string error;  // for a failure: why, e.g. "No such file or directory"
  std::vector<std::uint8_t> bytes;
};

struct DecodedImage {
  ReadStatus status = ReadStatus::kOk;
  std::string error;
  RgbaImage image;
};

// Reads a regular file or a named pipe (without waiting for a writer: one that has none
// reads as empty). Devices and sockets are refused: /dev/zero would never end.
FileBytes read_whole_file(const std::string& path);

// Decodes PNG, JPEG, BMP, GIF (its first frame), TGA or binary PNM into RGBA. Data that ends
// before the picture it declares is damaged ("truncated"), never filled in with black.
DecodedImage decode_image(std::span<const std::uint8_t> bytes);

}  // namespace vorline::prep
