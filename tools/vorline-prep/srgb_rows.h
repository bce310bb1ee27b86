#pragma once
// Rows through their picture's ICC profile to sRGB (lcms2, relative colorimetric), as 16-bit
// samples so that the transform itself adds no banding; alpha is kept. Rows without a
// profile pass as they are; a profile that cannot be read, or is for other colours than the
// rows have, is passed over, as browsers do, and the rows taken as sRGB.

#include <memory>
#include <vector>

#include "decoded_rows.h"

namespace vorline::prep {

class SrgbRows final : public RowSink {
 public:
  explicit SrgbRows(RowSink& to);
  ~SrgbRows() override;

  std::optional<Size> final_size(Size stored, int orientation) override {
    return to_.final_size(stored, orientation);
  }
  void begin(const RowLayout& layout, std::span<const std::uint8_t> icc) override;
  void row(const void* samples) override;

 private:
  struct Transform;
  RowSink& to_;
  std::unique_ptr<Transform> transform_;
  RowLayout in_;
  std::vector<std::uint16_t> out_;
};

}  // namespace vorline::prep
