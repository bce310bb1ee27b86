/*
 * Finds the orientation by walking the entries of the first TIFF directory through Reader, which
 * applies the byte order the header names. Reader's number functions check no bounds, so a range
 * must be known to lie in the data before it is read. Anything unusable ends in 1, and the first
 * orientation tag met settles the answer.
 */
#include "exif_orientation.h"

#include <cstddef>

namespace vorline::prep {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;

class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, bool big_endian)
      : bytes_(bytes), big_endian_(big_endian) {}

  bool has(std::size_t at, std::size_t n) const {
    // Subtracting, rather than comparing at + n, keeps a huge offset from wrapping round and
    // passing the check.
    return at <= bytes_.size() && n <= bytes_.size() - at;
  }

  std::uint16_t u16(std::size_t at) const {
    const unsigned a = bytes_[at];
    const unsigned b = bytes_[at + 1];
    return static_cast<std::uint16_t>(big_endian_ ? (a << 8) | b : (b << 8) | a);
  }

  std::uint32_t u32(std::size_t at) const {
    const std::uint32_t hi = u16(at);
    const std::uint32_t lo = u16(at + 2);
    return big_endian_ ? (hi << 16) | lo : (lo << 16) | hi;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_endian_;
};

}  // namespace

int exif_orientation(std::span<const std::uint8_t> tiff) {
  if (tiff.size() < 8) {
    return 1;
  }
  bool big_endian = false;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    big_endian = true;
  } else if (tiff[0] != 'I' || tiff[1] != 'I') {
    return 1;
  }
  const Reader in(tiff, big_endian);
  if (in.u16(2) != 42) {
    return 1;
  }
  const std::size_t directory = in.u32(4);
  if (!in.has(directory, 2)) {
    return 1;
  }
  const std::size_t entries = in.u16(directory);
  for (std::size_t i = 0; i < entries; ++i) {
    // An entry has its tag at 0, type at 2, count at 4 and value or offset at 8. As entries are
    // checked one by one, a directory that claims more than the data holds still yields a tag
    // found before the cut.
    const std::size_t entry = directory + 2 + 12 * i;
    if (!in.has(entry, 12)) {
      return 1;
    }
    if (in.u16(entry) != kOrientationTag) {
      continue;
    }
    // A count of at least one, as a SHORT or LONG (or their signed forms), held in the
    // entry itself or, when they take more than four bytes, where its offset says; the first
    // value counts.
    const std::uint16_t type = in.u16(entry + 2);
    const std::uint32_t count = in.u32(entry + 4);
    const std::size_t unit = type == 3 || type == 8 ? 2 : 4;
    if (count < 1 || (type != 3 && type != 8 && type != 4 && type != 9)) {
      return 1;
    }
    std::size_t at = entry + 8;
    // Two 2-byte values or one 4-byte value fit in the entry. Three SHORTs take 6 bytes, so the
    // field is then an offset from the TIFF header, and just the first value has to lie within the
    // data.
    if (count > 4 / unit) {
      at = in.u32(entry + 8);
      if (!in.has(at, unit)) {
        return 1;
      }
    }
    long value = 0;
    switch (type) {
      case 3:  // SHORT
        value = in.u16(at);
        break;
      case 8:  // SSHORT
        value = static_cast<std::int16_t>(in.u16(at));
        break;
      case 4:  // LONG
        value = static_cast<long>(in.u32(at));
        break;
      default:  // SLONG
        value = static_cast<std::int32_t>(in.u32(at));
        break;
    }
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

int exif_orientation_of_app1(std::span<const std::uint8_t> app1) {
  // Six listed elements make sizeof 6; a string literal would add a terminating zero to the
  // comparison.
  constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  if (app1.size() < sizeof kExif) {
    return 1;
  }
  for (std::size_t i = 0; i < sizeof kExif; ++i) {
    if (app1[i] != kExif[i]) {
      return 1;
    }
  }
  return exif_orientation(app1.subspan(sizeof kExif));
}

}  // namespace vorline::prep
