/*
 * Converts each row to 16-bit sRGB with lcms2 when the picture has a usable profile, and otherwise
 * forwards it untouched. begin() settles which: a null transform_ afterwards means pass through,
 * and row() follows that choice. The sink is told the layout it will really get, and an empty
 * profile, since no conversion is left for it to do.
 */
#include "srgb_rows.h"

#include <lcms2.h>

#include <cstddef>

namespace vorline::prep {

// Owns the lcms2 handle; being defined here, it keeps lcms2 out of the header.
struct SrgbRows::Transform {
  cmsHTRANSFORM handle = nullptr;
  ~Transform() {
    if (handle != nullptr) {
      cmsDeleteTransform(handle);
    }
  }
};

namespace {

// Closes the profile at the end of its scope; a finished lcms2 transform no longer needs the
// profiles it was made from.
struct Profile {
  cmsHPROFILE handle = nullptr;
  explicit Profile(cmsHPROFILE h) : handle(h) {}
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  ~Profile() {
    if (handle != nullptr) {
      cmsCloseProfile(handle);
    }
  }
};

// lcms2 reports a broken profile through this; the profile is then passed over, so there is
// nothing to tell.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

// The lcms2 layout of the rows' colour samples; alpha is left out of the transform and
// copied after it.
cmsUInt32Number input_format(const RowLayout& layout) {
  // Bytes per sample. EXTRA_SH(1) below makes lcms2 step over the alpha sample without converting
  // it.
  const cmsUInt32Number bytes = layout.sixteen_bits ? 2 : 1;
  switch (layout.bands) {
    case 1:
      return COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(bytes);
    case 2:
      return COLORSPACE_SH(PT_GRAY) | EXTRA_SH(1) | CHANNELS_SH(1) | BYTES_SH(bytes);
    case 3:
      return COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | BYTES_SH(bytes);
    default:
      return COLORSPACE_SH(PT_RGB) | EXTRA_SH(1) | CHANNELS_SH(3) | BYTES_SH(bytes);
  }
}

bool has_alpha(const RowLayout& layout) { return layout.bands == 2 || layout.bands == 4; }

}  // namespace

SrgbRows::SrgbRows(RowSink& to) : to_(to) {}
// Defaulted here because unique_ptr can only delete Transform where its type is complete.
SrgbRows::~SrgbRows() = default;

void SrgbRows::begin(const RowLayout& layout, std::span<const std::uint8_t> icc) {
  in_ = layout;
  transform_.reset();
  if (!icc.empty()) {
    cmsSetLogErrorHandler(quiet);
    const Profile from(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    // One or two bands need a grey profile, three or four an RGB one; on a mismatch transform_
    // stays null.
    const cmsColorSpaceSignature wanted = layout.bands >= 3 ? cmsSigRgbData : cmsSigGrayData;
    if (from.handle != nullptr && cmsGetColorSpace(from.handle) == wanted) {
      const Profile srgb(cmsCreate_sRGBProfile());
      const cmsUInt32Number out_format = has_alpha(layout) ? TYPE_RGBA_16 : TYPE_RGB_16;
      cmsHTRANSFORM handle =
          cmsCreateTransform(from.handle, input_format(layout), srgb.handle, out_format,
                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
      if (handle != nullptr) {
        transform_ = std::make_unique<Transform>();
        transform_->handle = handle;
      }
    }
  }
  if (!transform_) {
    to_.begin(layout, {});
    return;
  }
  RowLayout out = layout;
  // Grey comes out as RGB too, so 1 band becomes 3 and 2 bands become 4.
  out.bands = has_alpha(layout) ? 4 : 3;
  out.sixteen_bits = true;
  out_.assign(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(out.bands), 0);
  to_.begin(out, {});
}

void SrgbRows::row(const void* samples) {
  if (!transform_) {
    to_.row(samples);
    return;
  }
  const auto width = static_cast<std::size_t>(in_.width);
  cmsDoTransform(transform_->handle, samples, out_.data(), static_cast<cmsUInt32Number>(width));
  // Without a flag asking for it, lcms2 leaves the extra channel unwritten, so alpha is filled in
  // by hand.
  if (has_alpha(in_)) {
    const auto bands = static_cast<std::size_t>(in_.bands);
    for (std::size_t x = 0; x < width; ++x) {
      // Alpha is the last sample of its pixel: with 2 bands, pixel 3 has it at index 7.
      // Multiplying by 257 below stretches 8 bits to the full 16, 255 becoming 65535.
      const std::size_t at = x * bands + bands - 1;
      out_[x * 4 + 3] =
          in_.sixteen_bits
              ? static_cast<const std::uint16_t*>(samples)[at]
              : static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(samples)[at] * 257);
    }
  }
  to_.row(out_.data());
}

}  // namespace vorline::prep
