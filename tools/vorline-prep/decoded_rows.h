#pragma once
// What every decoder hands on, whatever the format: the stored picture's size and EXIF
// orientation from its header, then its pixels a row at a time, top to bottom, as 8 or
// 16-bit samples (1 band grey, 2 grey and alpha, 3 colour, 4 colour and alpha), with the
// picture's ICC profile if it has one. The receiver decides how small the rows may come.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fit.h"
#include "picture_reader.h"

namespace vorline::prep {

struct RowLayout {
  int width = 0;
  int height = 0;
  int bands = 0;
  bool sixteen_bits = false;  // host byte order
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // The header's news: the picture's size as stored and its orientation (1 ... 8). The answer
  // is the stored size the rows are shrunk to in the end, so that a decoder that can decode
  // smaller may; nothing means full size.
  virtual std::optional<Size> final_size(Size stored, int orientation) = 0;
  // Before the first row. `icc` is the embedded profile (empty when there is none, or when the
  // decoder made the colours sRGB itself).
  virtual void begin(const RowLayout& layout, std::span<const std::uint8_t> icc) = 0;
  virtual void row(const void* samples) = 0;
};

// How a decoder ended.
struct DecodeResult {
  enum class Kind {
    kDone,      // every row was handed on
    kHandOver,  // a variant this decoder leaves to libvips, found before the first row
    kFailed,
  };
  Kind kind = Kind::kDone;
  ReadStatus status = ReadStatus::kOk;
  std::string error;

  static DecodeResult done() { return {}; }
  static DecodeResult hand_over() { return {Kind::kHandOver, ReadStatus::kOk, {}}; }
  static DecodeResult failed(ReadStatus status, std::string why) {
    return {Kind::kFailed, status, std::move(why)};
  }
};

// JPEG decodes at 1/2, 1/4 or 1/8 of its size (WebP at any scale) for little more than the
// cost of the smaller picture. The shrink is taken only while the decoded picture keeps at
// least this many pixels for each one of the final size each way, so that the final area
// average, made in linear light, still decides the levels; the decoder's own averaging is
// in the encoded levels, which darkens fine light-and-dark detail a little.
inline constexpr int kDecodedPerFinalPixel = 4;

// The largest JPEG shrink (1, 2, 4 or 8) that keeps kDecodedPerFinalPixel each way.
int jpeg_shrink(Size stored, Size final_size);

// The longest side read, as libvips has it: a row is held several times over (decoded, as
// light, on its way between threads), so a picture one pixel tall and a thousand million
// wide would take gigabytes within the pixel limit.
inline constexpr int kMaxSide = 10'000'000;

// The limits on the stored size, before anything is decoded; the message for a refusal.
std::optional<DecodeResult> refuse_by_size(Size stored, std::uint64_t max_pixels);

// How far a library decoder (libjpeg, libpng) got before it returned.
enum class DecodeStage { kHeader, kHandOver, kTooLarge, kRows, kDone };

// What the input told of a decoder that stopped early.
struct InputEnd {
  bool read_failed = false;  // a read failed (errno says why)
  bool ended = false;        // the input ended before the picture did
  const char* message = "";  // the library's own message, "" when it gave none
};

// The result of a decoder that stopped at `stage`: a read failure, a picture cut short or the
// library's message when it stopped before it was done.
DecodeResult result_of(DecodeStage stage, Size stored, std::uint64_t max_pixels,
                       const InputEnd& input);

}  // namespace vorline::prep
