#pragma once
// PCX pictures of any size and kind an image editor writes (8-bit with a palette, 24-bit,
// 16 colours, black and white), read as the grey picture at its working size. The program's
// own screen-sized pictures are the kit's to show; this reads the rest too, so that a colour
// PCX becomes one vorline reads well.

#include <cstddef>
#include <cstdint>
#include <span>

#include "image.h"
#include "picture_reader.h"

namespace vorline::prep {

// Whether these first bytes (at least 4) start a PCX header: the maker byte 10, a known
// version and run-length coding.
bool looks_like_pcx(std::span<const std::uint8_t> head);

// The picture in the whole PCX file `file`, shrunk row by row to its working size. A file
// whose image data ends before the last row is damaged ("truncated").
GreyRead read_pcx_grey(std::span<const std::uint8_t> file, bool enlarge);

}  // namespace vorline::prep
