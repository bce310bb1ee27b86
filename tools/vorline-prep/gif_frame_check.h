#pragma once
// Whether a GIF's first frame has all its pixels. The GIF decoder fills a frame whose coded
// data ends early (its end code comes too soon) with the background, as if nothing were
// missing; this walks the first frame's LZW codes, counting the pixels they give, so that
// such a file is refused as damaged instead.

#include <cstdint>
#include <span>

namespace vorline::prep {

enum class GifFrame {
  kComplete,  // the first frame's codes give all of its pixels
  kShort,     // they give fewer, or the file ends first, or a code is impossible
};

// `file` is the whole GIF file. A file with no frame at all counts as short.
GifFrame check_first_gif_frame(std::span<const std::uint8_t> file);

}  // namespace vorline::prep
