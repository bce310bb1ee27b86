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

// Larger inputs are refused before anything is allocated for them.
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;
inline constexpr std::uint64_t kMaxInputPixels = 100'000'000;

enum class ReadStatus {
  kOk,
  kUnreadable,   // cannot be opened or read: missing, a directory, no permission, too large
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

FileBytes read_whole_file(const std::string& path);

// Decodes PNG, JPEG, BMP, GIF (its first frame), TGA or binary PNM into RGBA.
DecodedImage decode_image(std::span<const std::uint8_t> bytes);

}  // namespace vorline::prep
