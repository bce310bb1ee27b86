#pragma once
// Keys as the old PC keyboard named them: set-1 scan codes of a US layout. A key is known to
// the input decoder by its Unicode code point (the character on its face, unshifted or not)
// or by one of the kitty keyboard protocol's functional-key numbers; this table turns either
// into the make code the PC keyboard sent for the same physical key.

#include <cstdint>

namespace vorline::terminal {

// Functional keys, numbered as the kitty keyboard protocol numbers them. Keys that have a
// character (Enter 13, Tab 9, Backspace 127, Escape 27, Space 32) use its code point.
namespace key {
inline constexpr std::uint32_t kTab = 9;
inline constexpr std::uint32_t kEnter = 13;
inline constexpr std::uint32_t kEscape = 27;
inline constexpr std::uint32_t kSpace = 32;
inline constexpr std::uint32_t kBackspace = 127;

inline constexpr std::uint32_t kInsert = 57348;
inline constexpr std::uint32_t kDelete = 57349;
inline constexpr std::uint32_t kLeft = 57350;
inline constexpr std::uint32_t kRight = 57351;
inline constexpr std::uint32_t kUp = 57352;
inline constexpr std::uint32_t kDown = 57353;
inline constexpr std::uint32_t kPageUp = 57354;
inline constexpr std::uint32_t kPageDown = 57355;
inline constexpr std::uint32_t kHome = 57356;
inline constexpr std::uint32_t kEnd = 57357;
inline constexpr std::uint32_t kCapsLock = 57358;
inline constexpr std::uint32_t kScrollLock = 57359;
inline constexpr std::uint32_t kNumLock = 57360;
inline constexpr std::uint32_t kPrintScreen = 57361;
inline constexpr std::uint32_t kPause = 57362;
inline constexpr std::uint32_t kMenu = 57363;
inline constexpr std::uint32_t kF1 = 57364;  // F1 ... F35 follow one by one
inline constexpr std::uint32_t kF12 = 57375;

inline constexpr std::uint32_t kKp0 = 57399;  // keypad 0 ... 9 follow one by one
inline constexpr std::uint32_t kKpDecimal = 57409;
inline constexpr std::uint32_t kKpDivide = 57410;
inline constexpr std::uint32_t kKpMultiply = 57411;
inline constexpr std::uint32_t kKpSubtract = 57412;
inline constexpr std::uint32_t kKpAdd = 57413;
inline constexpr std::uint32_t kKpEnter = 57414;
inline constexpr std::uint32_t kKpEqual = 57415;
inline constexpr std::uint32_t kKpSeparator = 57416;
inline constexpr std::uint32_t kKpLeft = 57417;
inline constexpr std::uint32_t kKpRight = 57418;
inline constexpr std::uint32_t kKpUp = 57419;
inline constexpr std::uint32_t kKpDown = 57420;
inline constexpr std::uint32_t kKpPageUp = 57421;
inline constexpr std::uint32_t kKpPageDown = 57422;
inline constexpr std::uint32_t kKpHome = 57423;
inline constexpr std::uint32_t kKpEnd = 57424;
inline constexpr std::uint32_t kKpInsert = 57425;
inline constexpr std::uint32_t kKpDelete = 57426;
inline constexpr std::uint32_t kKpBegin = 57427;

inline constexpr std::uint32_t kLeftShift = 57441;
inline constexpr std::uint32_t kLeftControl = 57442;
inline constexpr std::uint32_t kLeftAlt = 57443;
inline constexpr std::uint32_t kLeftSuper = 57444;
inline constexpr std::uint32_t kLeftHyper = 57445;
inline constexpr std::uint32_t kLeftMeta = 57446;
inline constexpr std::uint32_t kRightShift = 57447;
inline constexpr std::uint32_t kRightControl = 57448;
inline constexpr std::uint32_t kRightAlt = 57449;
inline constexpr std::uint32_t kRightSuper = 57450;
inline constexpr std::uint32_t kRightHyper = 57451;
inline constexpr std::uint32_t kRightMeta = 57452;
}  // namespace key

// The set-1 make code (1 ... 127) of the key, or 0 when the PC keyboard had no such key
// (a letter outside ASCII, F13, ...). Shifted characters give their key's code: 'A' and 'a'
// are both 30, '!' is 2. The cursor block and the keypad give the same codes, as the PC's
// keyboard handler saw them once the 224 prefix was set aside: Up is 72 from either.
std::uint8_t scan_code_for(std::uint32_t key);

}  // namespace vorline::terminal
