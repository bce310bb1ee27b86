#pragma once
// PCX pictures as the graphics screen shows them. Decoders take bytes, never paths.

#include <cstdint>
#include <span>
#include <string>

#include "kit/screen.h"

namespace vorline::kit {

inline constexpr std::size_t kPcxHeaderSize = 128;

// What the header check of a picture file found.
enum class PcxCheck {
  kCannotOpen,  // the file cannot be opened for reading
  kNotPicture,  // the read failed, the file is empty or its first byte is not 10
  kPasses,
};

// What drawing a picture file did.
enum class PcxDraw {
  kCannotOpen,     // the file cannot be opened for reading
  kNoValidHeader,  // no whole 128-byte header starting with 10: nothing is drawn
  kDrawn,          // drawn, or nothing to do in a text mode
};

// The header check on the first bytes of a file (up to 128): not a picture when there are
// none or the first is not 10.
PcxCheck pcx_header_status(std::span<const std::uint8_t> first_bytes);

// Whether the first bytes (the whole 128-byte header) are those of a PCX picture that any
// program would take for one: the manufacturer byte 10, a known version (0, 2, 3, 4, 5),
// run-length encoding and 1, 2, 4 or 8 bits per pixel. Stricter than the header check, which
// looks only at the first byte: a text file that starts with an empty line starts with 10.
bool is_pcx_picture(std::span<const std::uint8_t> first_bytes);

// Draws a whole PCX file held in memory onto the screen in the graphics mode, by the rules
// of show_pcx.
PcxDraw draw_pcx(std::span<const std::uint8_t> file, Screen& screen);

}  // namespace vorline::kit

namespace vorline::kit {

// The file side, for the kit's calls: each opens the file, reads only what it needs and
// closes it before returning.
PcxCheck check_pcx_file(const std::string& path, std::span<std::uint8_t, kPcxHeaderSize> header);
PcxDraw show_pcx_file(const std::string& path, Screen& screen);

// How much of its picture a show drew, so that the user can be told when it was not all.
struct PcxShown {
  bool drawable = false;  // a whole header whose picture has rows and columns on the screen
  int rows = 0;           // the picture's rows that fit on the screen
  int rows_whole = 0;     // of those, the rows its data held whole
};

class PcxShowCache;
// The same, keeping the decoded picture in `cache`: a later show of the same file with its
// content unchanged draws the kept picture without reading the image data. `shown`, when
// given, says how much was drawn.
PcxDraw show_pcx_file(const std::string& path, Screen& screen, PcxShowCache& cache,
                      PcxShown* shown = nullptr);

}  // namespace vorline::kit
