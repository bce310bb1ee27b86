/*
 * Splits parameter bytes into numbers in one pass, storing each at its separator or at the end.
 */
#include "terminal/input/csi_params.h"

namespace vorline::terminal {

int CsiParams::get(std::size_t field, std::size_t part, int fallback) const {
  if (!has(field, part)) {
    return fallback;
  }
  const int v = fields[field][part];
  return v == 0 ? fallback : v;
}

CsiParams parse_csi_params(std::string_view params, int limit) {
  CsiParams out;
  out.fields.emplace_back();
  int value = 0;
  bool in_digits = true;  // still reading the current number's digits
  for (const char c : params) {
    if (c == ';' || c == ':') {
      out.fields.back().push_back(value);
      if (c == ';') {
        out.fields.emplace_back();
      }
      value = 0;
      in_digits = true;
    } else if (c >= '0' && c <= '9') {
      const int digit = c - '0';
      if (in_digits) {
        // Compared before multiplying, so the sum cannot overflow: with limit 1000, 100 then '1'
        // gives 1000.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
      }
    } else {
      out.numeric = false;
      in_digits = false;
    }
  }
  // No separator follows the last number; empty input thus gives one field holding 0.
  out.fields.back().push_back(value);
  return out;
}

}  // namespace vorline::terminal
