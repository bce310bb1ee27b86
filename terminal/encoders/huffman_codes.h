#pragma once
// Huffman codes as deflate writes them (RFC 1951, 3.2.2): code lengths from symbol counts,
// no longer than a limit, and the canonical codes those lengths give.

#include <cstdint>
#include <span>
#include <vector>

namespace vorline::terminal {

// The code length of each symbol for `counts`: 0 for a symbol that never occurs, at most
// `max_length` bits. At least two symbols get a code (the first unused ones if fewer
// occur), since a decoder refuses a code set that does not fill its tree.
std::vector<std::uint8_t> huffman_lengths(std::span<const std::uint32_t> counts, int max_length);

// The canonical code of each symbol for those lengths, its bits reversed as deflate sends
// them (first bit of the code in the lowest bit).
std::vector<std::uint16_t> huffman_codes(std::span<const std::uint8_t> lengths);

}  // namespace vorline::terminal
