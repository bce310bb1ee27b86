// vorline-prep's whole decode of an untrusted file: format sniffing, the direct decoders
// (libpng, libjpeg-turbo, the PNM and PCX readers, the EXIF orientation and the ICC
// transform through lcms2), the libvips decoders it lets read the rest (GIF, WebP,
// HEIC/AVIF, TIFF, the variants the direct ones leave), the row-by-row shrink, then the
// tone stage on the result.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture_reader.h"
#include "prepare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorline::prep;
  // A lower pixel limit than the program's: within it every decoder's allocation fits the
  // fuzzer's memory limit, and the paths are the same.
  const GreyRead read = read_grey_picture(std::span(data, size), false, 4'000'000);
  if (read.status != ReadStatus::kOk) {
    return 0;
  }
  const GreyPicture& grey = read.grey;
  if (grey.size.width <= 0 || grey.size.height <= 0 ||
      grey.linear.size() !=
          static_cast<std::size_t>(grey.size.width) * static_cast<std::size_t>(grey.size.height)) {
    std::abort();
  }
  for (const float v : grey.linear) {
    // Light is never negative nor brighter than white, and never not a number.
    if (!(v >= -1e-4f && v <= 1.0001f)) {
      std::abort();
    }
  }
  (void)prepare_picture(grey, {});
  return 0;
}
