#include "gif_frame_check.h"

#include <array>
#include <cstddef>

namespace vorline::prep {
namespace {

// Reads the bytes of a run of data sub-blocks (a length byte, then that many bytes, up to a
// length of 0) as one stream of bits, least significant first, as LZW codes are packed.
class SubBlockBits {
 public:
  SubBlockBits(std::span<const std::uint8_t> file, std::size_t at) : file_(file), at_(at) {}

  // The next `bits` bits, or -1 when the data ends first.
  int take(int bits) {
    while (held_ < bits) {
      const int byte = next_byte();
      if (byte < 0) {
        return -1;
      }
      buffer_ |= static_cast<std::uint32_t>(byte) << held_;
      held_ += 8;
    }
    const int code = static_cast<int>(buffer_ & ((1u << bits) - 1u));
    buffer_ >>= bits;
    held_ -= bits;
    return code;
  }

 private:
  int next_byte() {
    if (left_in_block_ == 0) {
      if (at_ >= file_.size() || file_[at_] == 0) {
        return -1;
      }
      left_in_block_ = file_[at_++];
    }
    if (at_ >= file_.size()) {
      return -1;
    }
    --left_in_block_;
    return file_[at_++];
  }

  std::span<const std::uint8_t> file_;
  std::size_t at_;
  std::size_t left_in_block_ = 0;
  std::uint32_t buffer_ = 0;
  int held_ = 0;
};

std::size_t word_at(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::size_t>(file[at] | (file[at + 1] << 8));
}

// The number of pixels the LZW codes give, stopping at the end code, at the end of the data,
// or once `wanted` are there; an impossible code ends the count.
std::size_t pixels_coded(SubBlockBits& bits, int min_code_size, std::size_t wanted) {
  constexpr int kMaxCodes = 4096;
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  std::array<std::size_t, kMaxCodes> length{};  // how many pixels each code stands for
  for (int c = 0; c < clear; ++c) {
    length[static_cast<std::size_t>(c)] = 1;
  }
  int size = min_code_size + 1;
  int next = clear + 2;
  int previous = -1;
  std::size_t pixels = 0;
  while (pixels < wanted) {
    const int code = bits.take(size);
    if (code < 0 || code == end) {
      break;
    }
    if (code == clear) {
      size = min_code_size + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    std::size_t given = 0;
    if (previous < 0) {
      if (code >= clear) {
        break;
      }
      given = 1;
    } else if (code < next) {
      given = length[static_cast<std::size_t>(code)];
      if (next < kMaxCodes) {
        length[static_cast<std::size_t>(next++)] = length[static_cast<std::size_t>(previous)] + 1;
      }
    } else if (code == next && next < kMaxCodes) {
      given = length[static_cast<std::size_t>(previous)] + 1;
      length[static_cast<std::size_t>(next++)] = given;
    } else {
      break;
    }
    pixels += given;
    if (next == (1 << size) && size < 12) {
      ++size;
    }
    previous = code;
  }
  return pixels;
}

}  // namespace

GifFrame check_first_gif_frame(std::span<const std::uint8_t> file) {
  constexpr std::size_t kHeader = 6 + 7;  // signature and version, logical screen
  if (file.size() < kHeader) {
    return GifFrame::kShort;
  }
  std::size_t at = kHeader;
  if ((file[10] & 0x80u) != 0) {
    at += 3u * (std::size_t{2} << (file[10] & 7u));
  }
  while (at < file.size()) {
    const std::uint8_t kind = file[at++];
    if (kind == 0x21) {  // an extension: its label, then sub-blocks up to an empty one
      ++at;
      while (at < file.size() && file[at] != 0) {
        at += std::size_t{1} + file[at];
      }
      ++at;
      continue;
    }
    if (kind != 0x2c || at + 9 > file.size()) {
      return GifFrame::kShort;  // the trailer, or anything else, before a frame
    }
    const std::size_t width = word_at(file, at + 4);
    const std::size_t height = word_at(file, at + 6);
    const std::uint8_t flags = file[at + 8];
    at += 9;
    if ((flags & 0x80u) != 0) {
      at += 3u * (std::size_t{2} << (flags & 7u));
    }
    if (at >= file.size()) {
      return GifFrame::kShort;
    }
    const int min_code_size = file[at++];
    if (min_code_size < 1 || min_code_size > 11) {
      return GifFrame::kShort;
    }
    SubBlockBits bits(file, at);
    const std::size_t wanted = width * height;
    return pixels_coded(bits, min_code_size, wanted) >= wanted ? GifFrame::kComplete
                                                               : GifFrame::kShort;
  }
  return GifFrame::kShort;
}

}  // namespace vorline::prep
