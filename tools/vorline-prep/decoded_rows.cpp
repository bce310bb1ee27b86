/*
 * Holds the decisions that do not depend on a decoder's library: how far a JPEG may be shrunk,
 * which sizes are refused, and how a stopped decoder's stage becomes a DecodeResult. The size
 * check serves twice, as the limit itself and as the source of the message for kTooLarge.
 */
#include "decoded_rows.h"

#include <cerrno>
#include <cstring>

namespace vorline::prep {

int jpeg_shrink(Size stored, Size final_size) {
  int shrink = 1;
  // The factors rise, so the last one that passes on both sides wins. For 3200 x 2000 stored and
  // 320 x 200 final, 1280 x 800 is needed: 1600 x 1000 passes, 800 x 500 does not, so the shrink
  // is 2.
  for (const int s : {2, 4, 8}) {
    if (stored.width / s >= kDecodedPerFinalPixel * final_size.width &&
        stored.height / s >= kDecodedPerFinalPixel * final_size.height) {
      shrink = s;
    }
  }
  return shrink;
}

std::optional<DecodeResult> refuse_by_size(Size stored, std::uint64_t max_pixels) {
  if (stored.width <= 0 || stored.height <= 0) {
    return DecodeResult::failed(ReadStatus::kDamaged, "no pixels");
  }
  if (stored.width > kMaxSide || stored.height > kMaxSide) {
    return DecodeResult::failed(ReadStatus::kUnreadable, "wider or taller than 10 million pixels");
  }
  // Widened before multiplying, since two sides at kMaxSide make 10^14 pixels, too many for 32
  // bits.
  if (static_cast<std::uint64_t>(stored.width) * static_cast<std::uint64_t>(stored.height) <=
      max_pixels) {
    return std::nullopt;
  }
  return DecodeResult::failed(ReadStatus::kUnreadable,
                              max_pixels == kMaxInputPixels   ? "more than 1000 million pixels"
                              : max_pixels == kMaxWholePixels ? "more than 100 million pixels"
                                                              : "more pixels than allowed");
}

DecodeResult result_of(DecodeStage stage, Size stored, std::uint64_t max_pixels,
                       const InputEnd& input) {
  switch (stage) {
    case DecodeStage::kDone:
      return DecodeResult::done();
    case DecodeStage::kHandOver:
      return DecodeResult::hand_over();
    case DecodeStage::kTooLarge:
      // The dereference relies on a second refusal, so stored and max_pixels must be the values
      // that were refused before.
      return *refuse_by_size(stored, max_pixels);
    case DecodeStage::kHeader:
    case DecodeStage::kRows:
      break;
  }
  // Tested first so that a read error is not reported as a damaged picture; errno must still be
  // the failed read's.
  if (input.read_failed) {
    return DecodeResult::failed(ReadStatus::kUnreadable, std::strerror(errno));
  }
  if (input.ended) {
    return DecodeResult::failed(ReadStatus::kDamaged, "truncated");
  }
  return DecodeResult::failed(ReadStatus::kDamaged,
                              input.message[0] != '\0' ? input.message : "cannot be decoded");
}

}  // namespace vorline::prep
