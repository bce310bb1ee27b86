#pragma once
// The parameter bytes of a CSI sequence, read as numbers: ';' separates the fields, ':' the
// parts of a field ("97:65;2:3;65" is three fields, the first two of two parts). Both the key
// decoder and the reply parser read them so; KeyUpCounter, which may not allocate, keeps a
// streaming copy of its own.

#include <cstddef>
#include <string_view>
#include <vector>

namespace vorline::terminal {

// Each number is at most this, so that whoever reads one may do sums with it.
inline constexpr int kNumberLimit = 1'000'000;

struct CsiParams {
  // Only digits, ';' and ':' (no private marker or other parameter byte in between).
  bool numeric = true;
  // An empty number is 0. A number's digits end at the first byte that is not one.
  std::vector<std::vector<int>> fields;

  // Part `part` of field `field`, or `fallback` when it is not given or 0, which every key
  // form treats as "not given".
  int get(std::size_t field, std::size_t part, int fallback) const;
  bool has(std::size_t field, std::size_t part) const {
    return field < fields.size() && part < fields[field].size();
  }
};

// `params`: the bytes between CSI (and its private marker) and the intermediates.
CsiParams parse_csi_params(std::string_view params, int limit = kNumberLimit);

}  // namespace vorline::terminal
