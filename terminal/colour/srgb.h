#pragma once
// The sRGB transfer curve, the one copy of it in the project, and the tables of it worked out
// when the program is compiled: the light of each 6-bit colour register value, and the 8-bit
// sRGB code of each of 16385 steps of light. Worked out here, the program needs no maths
// library and does no work for them at start; linear_light.h gives the same curve to the
// rest of the presenters, and vorline-prep reads it with the maths library's power function.

#include <array>
#include <cstdint>

#include "kit/palette.h"

namespace vorline::terminal {

namespace srgb_detail {

// ln(x) for x > 0: x = m * 2^e with m in [1, 2), ln(m) = 2 atanh((m - 1) / (m + 1)), whose
// series converges fast because the argument is at most 1/3.
constexpr double log(double x) {
  constexpr double kLn2 = 0.693147180559945309417232121458176568;
  int e = 0;
  while (x >= 2.0) {
    x /= 2.0;
    ++e;
  }
  while (x < 1.0) {
    x *= 2.0;
    --e;
  }
  const double t = (x - 1.0) / (x + 1.0);
  const double t2 = t * t;
  double term = t;
  double sum = 0.0;
  for (int k = 1; k < 40; k += 2) {  // t^2 <= 1/9: 20 terms reach 1e-19
    sum += term / k;
    term *= t2;
  }
  return 2.0 * sum + e * kLn2;
}

// e^z: z = k ln 2 + r with |r| <= ln 2 / 2, then the Taylor series of e^r.
constexpr double exp(double z) {
  constexpr double kLn2 = 0.693147180559945309417232121458176568;
  int k = 0;
  while (z > kLn2 / 2) {
    z -= kLn2;
    ++k;
  }
  while (z < -kLn2 / 2) {
    z += kLn2;
    --k;
  }
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n < 20; ++n) {  // |r| < 0.35: 20 terms reach 1e-20
    term *= z / n;
    sum += term;
  }
  for (; k > 0; --k) {
    sum *= 2.0;
  }
  for (; k < 0; ++k) {
    sum /= 2.0;
  }
  return sum;
}

constexpr double pow(double x, double y) { return x <= 0.0 ? 0.0 : exp(y * log(x)); }

}  // namespace srgb_detail

// The curve: an sRGB code (0 ... 1) as linear light (0 ... 1), and back, worked out in the
// type T with the power function given, pow(x, y) = x^y.
template <typename T, typename Pow>
constexpr T srgb_decode(T code, Pow pow) {
  return code <= T(0.04045) ? code / T(12.92) : pow((code + T(0.055)) / T(1.055), T(2.4));
}
template <typename T, typename Pow>
constexpr T srgb_encode(T light, Pow pow) {
  if (light <= T(0.0031308)) {
    return light > T(0) ? light * T(12.92) : T(0);
  }
  const T code = T(1.055) * pow(light, T(1) / T(2.4)) - T(0.055);
  return code < T(1) ? code : T(1);
}

// An sRGB code (0 ... 1) as linear light, by the series above.
constexpr double srgb_code_to_linear(double v) { return srgb_decode(v, srgb_detail::pow); }

// Steps of light between 0 and 1 in the table of codes.
inline constexpr int kLinearSteps = 16384;

// The light of each colour register value, widened to 8 bits as the screen shows it.
inline constexpr std::array<float, 64> kLinearOf6Bit = [] {
  std::array<float, 64> t{};
  for (std::size_t v = 0; v < t.size(); ++v) {
    t[v] =
        static_cast<float>(srgb_code_to_linear(kit::widen6(static_cast<std::uint8_t>(v)) / 255.0));
  }
  return t;
}();

// The nearest 8-bit sRGB code of light i / kLinearSteps. Code c + 1 begins where the code
// of the light is c + 0.5, which is the light srgb_code_to_linear((c + 0.5) / 255): a walk up
// the steps against these 255 thresholds needs no curve at each step.
inline constexpr std::array<std::uint8_t, kLinearSteps + 1> kSrgbCodeOfLinear = [] {
  std::array<std::uint8_t, kLinearSteps + 1> t{};
  int code = 0;
  double next = srgb_code_to_linear(0.5 / 255.0);
  for (int i = 0; i <= kLinearSteps; ++i) {
    const double l = static_cast<double>(i) / kLinearSteps;
    while (code < 255 && l >= next) {
      ++code;
      next = code < 255 ? srgb_code_to_linear((code + 0.5) / 255.0) : 2.0;
    }
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(code);
  }
  return t;
}();

}  // namespace vorline::terminal
