#pragma once
// What the decoded rows become: the grey picture at its working size (each row as linear
// luminance over black, area-averaged as it comes, so that the picture is never held whole)
// or, for the scorer, the whole picture as 8-bit sRGB with alpha; either turned upright by
// the picture's orientation at the end.

#include <array>
#include <optional>
#include <vector>

#include "decoded_rows.h"
#include "image.h"
#include "resample.h"

namespace vorline::prep {

class GreyRows final : public RowSink {
 public:
  explicit GreyRows(bool enlarge) : enlarge_(enlarge) {}

  std::optional<Size> final_size(Size stored, int orientation) override;
  void begin(const RowLayout& layout, std::span<const std::uint8_t> icc) override;
  void row(const void* samples) override;

  // Once every row came.
  GreyPicture take();

 private:
  bool enlarge_;
  int orientation_ = 1;
  Size stored_working_;
  RowLayout layout_;
  std::optional<AreaResampler> resampler_;
  std::vector<float> line_;
  std::vector<float> red_, green_, blue_;  // each channel's share of the luminance, by code
};

class WholeRows final : public RowSink {
 public:
  std::optional<Size> final_size(Size stored, int orientation) override;
  void begin(const RowLayout& layout, std::span<const std::uint8_t> icc) override;
  void row(const void* samples) override;

  RgbaImage take();

 private:
  int orientation_ = 1;
  RowLayout layout_;
  RgbaImage image_;
};

}  // namespace vorline::prep
