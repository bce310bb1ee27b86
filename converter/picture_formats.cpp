/*
 * Names a picture's format by comparing its first bytes with a table of signatures, tried in
 * order, and then with the brands of an ISO media file. Each comparison checks the length first,
 * so short or empty input matches nothing and is not read past its end.
 */
#include "converter/picture_formats.h"

#include <array>
#include <string_view>

namespace vorline::converter {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view magic) {
  if (bytes.size() < at + magic.size()) {
    return false;
  }
  for (std::size_t i = 0; i < magic.size(); ++i) {
    // The cast makes both sides unsigned: where char is signed, 0x89 would compare as -119 and
    // never match.
    if (bytes[at + i] != static_cast<std::uint8_t>(magic[i])) {
      return false;
    }
  }
  return true;
}

struct Magic {
  const char* name;
  std::size_t at;
  std::string_view bytes;
};

using namespace std::string_view_literals;

// The sv literals keep the zero bytes in the TIFF signatures, where a plain C string would end.
constexpr std::array kMagics = {
    Magic{"PNG", 0, "\x89PNG\r\n\x1a\n"sv},
    Magic{"JPEG", 0, "\xff\xd8\xff"sv},
    Magic{"GIF", 0, "GIF87a"sv},
    Magic{"GIF", 0, "GIF89a"sv},
    Magic{"WebP", 8, "WEBP"sv},  // after "RIFF" and the size, checked below
    Magic{"BMP", 0, "BM"sv},
    Magic{"TIFF", 0, "II*\0"sv},
    Magic{"TIFF", 0, "MM\0*"sv},
};

// The brands of an ISO media file (an "ftyp" box first) that hold HEIF pictures, as
// phones write them.
constexpr std::array kHeicBrands = {"heic"sv, "heix"sv, "heim"sv, "heis"sv,
                                    "hevc"sv, "hevx"sv, "mif1"sv, "msf1"sv};

}  // namespace

const char* picture_format_name(std::span<const std::uint8_t> first_bytes) {
  for (const Magic& m : kMagics) {
    // In this table only WebP sits at a place other than 0, so only it needs the RIFF test.
    if (starts_with(first_bytes, m.at, m.bytes) &&
        (m.at == 0 || starts_with(first_bytes, 0, "RIFF"))) {
      return m.name;
    }
  }
  if (starts_with(first_bytes, 4, "ftyp")) {
    for (const std::string_view brand : kHeicBrands) {
      if (starts_with(first_bytes, 8, brand)) {
        return "HEIC";
      }
    }
  }
  return nullptr;
}

}  // namespace vorline::converter
