#pragma once
// Base64 (RFC 4648, with padding), the payload encoding of kitty graphics commands and of
// the clipboard sequence.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorline::terminal {

// Appends the base64 form of `bytes` to `out`.
void base64_append(std::span<const std::uint8_t> bytes, std::string& out);

// The bytes of `text`, or nothing when it is not valid padded base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace vorline::terminal
