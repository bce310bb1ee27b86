#include "terminal/encoders/huffman_codes.h"

#include <algorithm>
#include <numeric>

namespace vorline::terminal {
namespace {

// Depth of each leaf in a Huffman tree over `weights` (all above 0, at least two), by the
// two-queue method: leaves sorted by weight, inner nodes made in order of weight.
std::vector<int> leaf_depths(const std::vector<std::uint64_t>& weights) {
  const std::size_t n = weights.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weights[a] < weights[b]; });
  // Nodes 0 .. n-1 are the leaves in sorted order, n .. 2n-2 the inner nodes.
  std::vector<std::uint64_t> weight(2 * n - 1);
  std::vector<std::size_t> parent(2 * n - 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    weight[i] = weights[order[i]];
  }
  std::size_t next_leaf = 0;
  std::size_t next_inner = n;
  const auto take = [&](std::size_t made) {
    if (next_leaf < n && (next_inner >= made || weight[next_leaf] <= weight[next_inner])) {
      return next_leaf++;
    }
    return next_inner++;
  };
  for (std::size_t made = n; made < 2 * n - 1; ++made) {
    const std::size_t a = take(made);
    const std::size_t b = take(made);
    weight[made] = weight[a] + weight[b];
    parent[a] = made;
    parent[b] = made;
  }
  std::vector<int> depth(2 * n - 1, 0);
  for (std::size_t node = 2 * n - 2; node-- > 0;) {
    depth[node] = depth[parent[node]] + 1;
  }
  std::vector<int> by_symbol(n);
  for (std::size_t i = 0; i < n; ++i) {
    by_symbol[order[i]] = depth[i];
  }
  return by_symbol;
}

}  // namespace

std::vector<std::uint8_t> huffman_lengths(std::span<const std::uint32_t> counts, int max_length) {
  std::vector<std::size_t> used;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    if (counts[s] > 0) {
      used.push_back(s);
    }
  }
  for (std::size_t s = 0; used.size() < 2 && s < counts.size(); ++s) {
    if (counts[s] == 0) {
      used.push_back(s);
    }
  }
  std::vector<std::uint8_t> lengths(counts.size(), 0);
  if (used.size() < 2) {
    return lengths;  // an alphabet of fewer than two symbols has no code
  }
  std::vector<std::uint64_t> weights(used.size());
  for (std::size_t i = 0; i < used.size(); ++i) {
    weights[i] = std::max<std::uint64_t>(counts[used[i]], 1);
  }
  // Too deep a tree: the counts flattened by halves until it fits. Each halving brings the
  // counts nearer each other; equal counts give a tree of depth log2(symbols).
  for (;;) {
    const std::vector<int> depth = leaf_depths(weights);
    if (*std::max_element(depth.begin(), depth.end()) <= max_length) {
      for (std::size_t i = 0; i < used.size(); ++i) {
        lengths[used[i]] = static_cast<std::uint8_t>(depth[i]);
      }
      return lengths;
    }
    for (std::uint64_t& w : weights) {
      w = (w + 1) / 2;
    }
  }
}

std::vector<std::uint16_t> huffman_codes(std::span<const std::uint8_t> lengths) {
  constexpr int kLongest = 15;
  int length_count[kLongest + 1] = {};
  for (const std::uint8_t l : lengths) {
    ++length_count[l];
  }
  length_count[0] = 0;
  int next[kLongest + 2] = {};
  int code = 0;
  for (int bits = 1; bits <= kLongest; ++bits) {
    code = (code + length_count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const int l = lengths[s];
    if (l == 0) {
      continue;
    }
    const int c = next[l]++;
    int reversed = 0;
    for (int i = 0; i < l; ++i) {
      reversed |= ((c >> i) & 1) << (l - 1 - i);
    }
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
  return codes;
}

}  // namespace vorline::terminal
