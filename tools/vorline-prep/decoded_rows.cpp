#include "decoded_rows.h"

namespace vorline::prep {

int jpeg_shrink(Size stored, Size final_size) {
  int shrink = 1;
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
  if (static_cast<std::uint64_t>(stored.width) * static_cast<std::uint64_t>(stored.height) <=
      max_pixels) {
    return std::nullopt;
  }
  return DecodeResult::failed(ReadStatus::kUnreadable,
                              max_pixels == kMaxInputPixels   ? "more than 1000 million pixels"
                              : max_pixels == kMaxWholePixels ? "more than 100 million pixels"
                                                              : "more pixels than allowed");
}

}  // namespace vorline::prep
