/*
 * Turns a key number into a PC make code by trying ranges in turn and stopping at the first that
 * fits. Four control keys are matched by name, printable ASCII indexes a table filled at compile
 * time, and function keys and keypad digits are computed from their offset in a consecutive run.
 * What remains is searched for in a short list, and a key found nowhere gives 0.
 */
#include "terminal/input/scan_codes.h"

#include <array>

namespace vorline::terminal {

namespace {

// Printable ASCII, 32 ... 126, by the US layout: each character on the key that types it,
// shifted or not.
constexpr std::array<std::uint8_t, 95> kPrintable = [] {
  std::array<std::uint8_t, 95> t{};
  auto set = [&t](char c, std::uint8_t code) { t[static_cast<std::size_t>(c - ' ')] = code; };
  // Neighbouring keys have consecutive codes, so a row needs only its first: in the row from 16,
  // 'q' is 16, 'w' 17 and ']' 27. A shifted row must list its characters in the same order as the
  // plain one, or the two would part.
  auto row = [&set](const char* keys, std::uint8_t first) {
    for (std::uint8_t code = first; *keys != '\0'; ++keys, ++code) {
      set(*keys, code);
    }
  };
  row("1234567890-=", 2);
  row("!@#$%^&*()_+", 2);
  row("qwertyuiop[]", 16);
  row("QWERTYUIOP{}", 16);
  row("asdfghjkl;'`", 30);
  row("ASDFGHJKL:\"~", 30);
  row("zxcvbnm,./", 44);
  row("ZXCVBNM<>?", 44);
  set('\\', 43);
  set('|', 43);
  set(' ', 57);
  // The rows and the three single keys fill all 95 slots, so no printable character yields 0.
  return t;
}();

struct Functional {
  std::uint32_t key;
  std::uint8_t code;
};

// Codes may repeat, as for both Control keys (29), but each key appears once because the search
// takes the first match.
constexpr Functional kFunctional[] = {
    {key::kInsert, 82},     {key::kDelete, 83},      {key::kLeft, 75},
    {key::kRight, 77},      {key::kUp, 72},          {key::kDown, 80},
    {key::kPageUp, 73},     {key::kPageDown, 81},    {key::kHome, 71},
    {key::kEnd, 79},        {key::kCapsLock, 58},    {key::kScrollLock, 70},
    {key::kNumLock, 69},    {key::kMenu, 93},        {key::kKpDecimal, 83},
    {key::kKpDivide, 53},   {key::kKpMultiply, 55},  {key::kKpSubtract, 74},
    {key::kKpAdd, 78},      {key::kKpEnter, 28},     {key::kKpSeparator, 83},
    {key::kKpLeft, 75},     {key::kKpRight, 77},     {key::kKpUp, 72},
    {key::kKpDown, 80},     {key::kKpPageUp, 73},    {key::kKpPageDown, 81},
    {key::kKpHome, 71},     {key::kKpEnd, 79},       {key::kKpInsert, 82},
    {key::kKpDelete, 83},   {key::kKpBegin, 76},     {key::kLeftShift, 42},
    {key::kRightShift, 54}, {key::kLeftControl, 29}, {key::kRightControl, 29},
    {key::kLeftAlt, 56},    {key::kRightAlt, 56},    {key::kLeftSuper, 91},
    {key::kRightSuper, 92},
};

// Keypad digits 0 ... 9 share their keys with the keypad's cursor functions.
constexpr std::uint8_t kKeypadDigits[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};

}  // namespace

std::uint8_t scan_code_for(std::uint32_t k) {
  switch (k) {
    case key::kEscape:
      return 1;
    case key::kBackspace:
      return 14;
    case key::kTab:
      return 15;
    case key::kEnter:
      return 28;
    default:
      break;
  }
  if (k >= 32 && k <= 126) {
    return kPrintable[k - 32];
  }
  // F1 to F10 are 59 to 68; 69 and 70 belong to Num Lock and Scroll Lock, so F11 and F12 are
  // handled apart.
  if (k >= key::kF1 && k < key::kF1 + 10) {
    return static_cast<std::uint8_t>(59 + (k - key::kF1));
  }
  if (k == key::kF1 + 10) {
    return 87;  // F11
  }
  if (k == key::kF12) {
    return 88;
  }
  if (k >= key::kKp0 && k < key::kKp0 + 10) {
    return kKeypadDigits[k - key::kKp0];
  }
  for (const Functional& f : kFunctional) {
    if (f.key == k) {
      return f.code;
    }
  }
  // Print Screen, Pause and the keypad's equals sign also end here.
  return 0;
}

}  // namespace vorline::terminal
