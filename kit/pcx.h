#pragma once
// PCX pictures as the graphics screen shows them. Decoders take bytes, never paths.

#include <cstdint>
#include <span>
#include <string>

#include "kit/screen.h"

namespace vorline::kit {

inline constexpr std::size_t kPcxHeaderSize = 128;

// The header check on the first bytes of a file (up to 128): -2 when there are none or the
// first is not 10, else 0.
std::int16_t pcx_header_status(std::span<const std::uint8_t> first_bytes);

// Draws a whole PCX file held in memory onto the screen in the graphics mode, by the rules
// of show_pcx: 2 when the header is missing or invalid, else 0.
std::int16_t draw_pcx(std::span<const std::uint8_t> file, Screen& screen);

}  // namespace vorline::kit

namespace vorline::kit {

// The file side, for the kit's calls: each opens the file, reads only what it needs and
// closes it before returning. Status codes as above, plus -1 / 1 for a file that cannot be
// opened for reading.
std::int16_t check_pcx_file(const std::string& path,
                            std::span<std::uint8_t, kPcxHeaderSize> header);
std::int16_t show_pcx_file(const std::string& path, Screen& screen);

}  // namespace vorline::kit
