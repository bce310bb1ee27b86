#include "terminal/encoders/repeated_row_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "terminal/encoders/huffman_codes.h"

namespace vorline::terminal {
namespace {

constexpr std::uint32_t kMaxMatch = 258;
constexpr std::uint32_t kMinMatch = 3;
constexpr std::size_t kReach = 32768;  // the farthest a reference may point back
constexpr std::size_t kBlockTokens = std::size_t{1} << 15;
constexpr int kLiteralSymbols = 286;  // 0-255 bytes, 256 end of block, 257-285 lengths
constexpr int kDistanceSymbols = 30;
constexpr std::uint32_t kEndOfBlock = 256;
constexpr std::uint32_t kMatchFlag = 1u << 31;
constexpr int kRunKeyBits = 12;
constexpr std::size_t kNearDistances = 4;

// Length codes 257 ... 285: the first length of each and its extra bits.
constexpr std::array<std::uint32_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance codes 0 ... 29: the first distance of each; code c has c / 2 - 1 extra bits from
// code 4 on.
constexpr std::array<std::uint32_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
int distance_extra(std::size_t code) { return code < 4 ? 0 : static_cast<int>(code) / 2 - 1; }

// The code of each length (3 ... 258) and each distance (1 ... 32768), looked up once.
struct CodeTables {
  std::array<std::uint8_t, kMaxMatch + 1> length_code{};
  std::array<std::uint8_t, kReach + 1> distance_code{};
  CodeTables() {
    for (std::size_t c = 0; c < kLengthBase.size(); ++c) {
      const std::uint32_t end = c + 1 < kLengthBase.size() ? kLengthBase[c + 1] : kMaxMatch + 1;
      for (std::uint32_t l = kLengthBase[c]; l < end; ++l) {
        length_code[l] = static_cast<std::uint8_t>(c);
      }
    }
    // 258 has a code of its own (285), not 284's last.
    length_code[kMaxMatch] = static_cast<std::uint8_t>(kLengthBase.size() - 1);
    for (std::size_t c = 0; c < kDistanceBase.size(); ++c) {
      const std::uint32_t end = c + 1 < kDistanceBase.size() ? kDistanceBase[c + 1] : kReach + 1;
      for (std::uint32_t d = kDistanceBase[c]; d < end; ++d) {
        distance_code[d] = static_cast<std::uint8_t>(c);
      }
    }
  }
};

const CodeTables& tables() {
  static const CodeTables t;
  return t;
}

// How many bytes from a and b on are equal, at most `limit`.
std::size_t common_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  while (n + 8 <= limit) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) {
    ++n;
  }
  return n;
}

// A run's key: its byte, its length (up to 63) and the byte after it. Enlarged pixels make
// runs, so a pattern of pixels is found again by the first run it starts with and the next.
std::size_t run_key(std::uint8_t byte, std::size_t length, int next) {
  const std::uint32_t h = (static_cast<std::uint32_t>(byte) << 14) ^
                          (static_cast<std::uint32_t>(std::min<std::size_t>(length, 63)) << 8) ^
                          static_cast<std::uint32_t>(next + 1);
  return (h * 2654435761u) >> (32 - kRunKeyBits);
}

}  // namespace

RepeatedRowDeflate::RepeatedRowDeflate(std::size_t row_bytes, int repeat,
                                       std::vector<std::uint8_t>& out)
    : row_bytes_(row_bytes),
      repeat_(std::max(repeat, 1)),
      out_(out),
      runs_seen_(std::size_t{1} << kRunKeyBits, -1),
      literal_counts_(kLiteralSymbols, 0),
      distance_counts_(kDistanceSymbols, 0) {
  if (row_bytes == 0 || (repeat_ > 1 && row_bytes > kReach)) {
    throw std::invalid_argument("RepeatedRowDeflate: rows empty, or too long to repeat");
  }
  tokens_.reserve(kBlockTokens);
  // CMF: deflate with a 32 KiB window; FLG: no dictionary, and the check bits that make
  // CMF * 256 + FLG a multiple of 31.
  out_.push_back(0x78);
  out_.push_back(0x01);
}

void RepeatedRowDeflate::add_literal(std::uint8_t byte) {
  tokens_.push_back(byte);
  ++literal_counts_[byte];
  if (tokens_.size() >= kBlockTokens) {
    write_block(false);
  }
}

void RepeatedRowDeflate::add_match(std::uint32_t length, std::uint32_t distance) {
  tokens_.push_back(kMatchFlag | length << 16 | distance);
  ++literal_counts_[257 + tables().length_code[length]];
  ++distance_counts_[tables().distance_code[distance]];
  if (tokens_.size() >= kBlockTokens) {
    write_block(false);
  }
}

void RepeatedRowDeflate::keep_window() {
  if (window_.size() > 3 * kReach) {
    const std::size_t drop = window_.size() - kReach;
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
    window_start_ += drop;
  }
}

void RepeatedRowDeflate::add_row(std::span<const std::uint8_t> row, int times) {
  if (times > repeat_) {
    throw std::invalid_argument("RepeatedRowDeflate: row repeated too often");
  }
  if (times <= 0) {
    times = repeat_;
  }
  keep_window();
  const std::size_t start = window_.size();  // the row's first byte in window_
  window_.insert(window_.end(), row.begin(), row.end());
  const std::uint8_t* w = window_.data();
  const std::size_t end = window_.size();

  std::size_t last_distance = 0;
  std::size_t i = start;
  while (i < end) {
    const std::uint64_t at = window_start_ + i;
    const std::size_t limit = std::min<std::size_t>(end - i, kMaxMatch);
    std::size_t best = 0;
    std::size_t best_distance = 0;
    const auto consider = [&](std::size_t distance) {
      if (distance == 0 || distance > kReach || distance > i) {
        return;
      }
      const std::size_t n = common_length(w + i - distance, w + i, limit);
      if (n > best) {
        best = n;
        best_distance = distance;
      }
    };
    // Cheapest first: a tie keeps the shorter code. A few bytes back is where an enlarged
    // pixel's copies lie under PNG's Sub filter (the zeros after each difference).
    consider(1);
    consider(last_distance);
    for (std::size_t near = 2; near <= kNearDistances; ++near) {
      consider(near);
    }
    if (at >= row_bytes_) {
      consider(row_bytes_);
    }
    if (i == 0 || w[i] != w[i - 1]) {
      std::size_t run = 1;
      while (i + run < end && w[i + run] == w[i]) {
        ++run;
      }
      const std::size_t key = run_key(w[i], run, i + run < end ? w[i + run] : -1);
      const std::int64_t seen = runs_seen_[key];
      if (seen >= 0 && static_cast<std::uint64_t>(seen) >= window_start_) {
        consider(static_cast<std::size_t>(at - static_cast<std::uint64_t>(seen)));
      }
      runs_seen_[key] = static_cast<std::int64_t>(at);
    }
    if (best >= kMinMatch) {
      add_match(static_cast<std::uint32_t>(best), static_cast<std::uint32_t>(best_distance));
      last_distance = best_distance;
      i += best;
    } else {
      add_literal(w[i]);
      ++i;
    }
  }
  // The copies: one reference a row back, cut into matches of at most 258 bytes that never
  // leave a tail too short for a match.
  std::size_t left = row_bytes_ * static_cast<std::size_t>(times - 1);
  while (left > 0) {
    std::size_t length = std::min<std::size_t>(left, kMaxMatch);
    if (left > kMaxMatch && left - kMaxMatch < kMinMatch) {
      length = kMaxMatch - kMinMatch;
    }
    if (length < kMinMatch) {
      // Fewer than three bytes left (rows of one or two bytes): as literals.
      for (std::size_t k = 0; k < length; ++k) {
        add_literal(row[(row.size() - left % row.size() + k) % row.size()]);
      }
    } else {
      add_match(static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(row_bytes_));
    }
    left -= length;
  }
  // The window takes the copies too, as far back as a reference can reach.
  const std::size_t copies = static_cast<std::size_t>(times - 1);
  const std::size_t kept = std::min(copies, kReach / row_bytes_ + 1);
  if (kept < copies) {
    // Every copy is the row: the last `kept` of them are all a reference can reach.
    const std::uint64_t stream_end = window_start_ + window_.size() + copies * row_bytes_;
    window_.clear();
    window_start_ = stream_end - kept * row_bytes_;
  }
  for (std::size_t k = 0; k < kept; ++k) {
    window_.insert(window_.end(), row.begin(), row.end());
  }

  const uLong one = adler32(1, row.data(), static_cast<uInt>(row.size()));
  for (int k = 0; k < times; ++k) {
    adler_ =
        static_cast<std::uint32_t>(adler32_combine(adler_, one, static_cast<z_off_t>(row.size())));
  }
}

void RepeatedRowDeflate::put_bits(std::uint64_t value, int count) {
  // Codes and extra bits are at most 16 bits a call: the buffer never holds more than 47.
  bit_buffer_ |= value << bit_count_;
  bit_count_ += count;
  if (bit_count_ >= 32) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(bit_buffer_), static_cast<std::uint8_t>(bit_buffer_ >> 8),
        static_cast<std::uint8_t>(bit_buffer_ >> 16), static_cast<std::uint8_t>(bit_buffer_ >> 24)};
    out_.insert(out_.end(), bytes, bytes + 4);
    bit_buffer_ >>= 32;
    bit_count_ -= 32;
  }
}

void RepeatedRowDeflate::write_block(bool last) {
  ++literal_counts_[kEndOfBlock];
  const std::vector<std::uint8_t> ll = huffman_lengths(literal_counts_, 15);
  const std::vector<std::uint8_t> dl = huffman_lengths(distance_counts_, 15);
  const std::vector<std::uint16_t> lc = huffman_codes(ll);
  const std::vector<std::uint16_t> dc = huffman_codes(dl);

  std::size_t literal_used = kLiteralSymbols;
  while (literal_used > 257 && ll[literal_used - 1] == 0) {
    --literal_used;
  }
  std::size_t distance_used = kDistanceSymbols;
  while (distance_used > 1 && dl[distance_used - 1] == 0) {
    --distance_used;
  }
  // Both code length lists as one, in the run-length form of code length codes: 16 repeats
  // the last length 3-6 times, 17 and 18 give 3-10 and 11-138 zeros.
  std::vector<std::uint8_t> all(ll.begin(), ll.begin() + static_cast<std::ptrdiff_t>(literal_used));
  all.insert(all.end(), dl.begin(), dl.begin() + static_cast<std::ptrdiff_t>(distance_used));
  struct LengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
  };
  std::vector<LengthSymbol> symbols;
  std::array<std::uint32_t, 19> symbol_counts{};
  const auto emit = [&](int symbol, int extra) {
    symbols.push_back({static_cast<std::uint8_t>(symbol), static_cast<std::uint8_t>(extra)});
    ++symbol_counts[static_cast<std::size_t>(symbol)];
  };
  for (std::size_t k = 0; k < all.size();) {
    const std::uint8_t v = all[k];
    std::size_t run = 1;
    while (k + run < all.size() && all[k + run] == v) {
      ++run;
    }
    k += run;
    if (v == 0) {
      while (run >= 11) {
        const std::size_t n = std::min<std::size_t>(run, 138);
        emit(18, static_cast<int>(n - 11));
        run -= n;
      }
      if (run >= 3) {
        emit(17, static_cast<int>(run - 3));
        run = 0;
      }
    } else {
      emit(v, 0);
      --run;
      while (run >= 3) {
        const std::size_t n = std::min<std::size_t>(run, 6);
        emit(16, static_cast<int>(n - 3));
        run -= n;
      }
    }
    for (; run > 0; --run) {
      emit(v, 0);
    }
  }
  const std::vector<std::uint8_t> cl = huffman_lengths(symbol_counts, 7);
  const std::vector<std::uint16_t> cc = huffman_codes(cl);
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::size_t order_used = kOrder.size();
  while (order_used > 4 && cl[kOrder[order_used - 1]] == 0) {
    --order_used;
  }

  put_bits(last ? 1 : 0, 1);
  put_bits(2, 2);  // dynamic Huffman codes
  put_bits(literal_used - 257, 5);
  put_bits(distance_used - 1, 5);
  put_bits(order_used - 4, 4);
  for (std::size_t k = 0; k < order_used; ++k) {
    put_bits(cl[kOrder[k]], 3);
  }
  static constexpr std::array<int, 3> kRepeatExtraBits = {2, 3, 7};  // of 16, 17 and 18
  for (const LengthSymbol& s : symbols) {
    put_bits(cc[s.symbol], cl[s.symbol]);
    if (s.symbol >= 16) {
      put_bits(s.extra, kRepeatExtraBits[static_cast<std::size_t>(s.symbol - 16)]);
    }
  }

  const CodeTables& t = tables();
  for (const std::uint32_t token : tokens_) {
    if ((token & kMatchFlag) == 0) {
      put_bits(lc[token], ll[token]);
      continue;
    }
    const std::uint32_t length = (token >> 16) & 0x1FF;
    const std::uint32_t distance = token & 0xFFFF;
    const std::size_t l = t.length_code[length];
    put_bits(lc[257 + l], ll[257 + l]);
    put_bits(length - kLengthBase[l], kLengthExtra[l]);
    const std::size_t d = t.distance_code[distance];
    put_bits(dc[d], dl[d]);
    put_bits(distance - kDistanceBase[d], distance_extra(d));
  }
  put_bits(lc[kEndOfBlock], ll[kEndOfBlock]);

  tokens_.clear();
  std::fill(literal_counts_.begin(), literal_counts_.end(), 0);
  std::fill(distance_counts_.begin(), distance_counts_.end(), 0);
}

void RepeatedRowDeflate::finish() {
  write_block(true);
  for (; bit_count_ > 0; bit_count_ -= 8) {
    out_.push_back(static_cast<std::uint8_t>(bit_buffer_));
    bit_buffer_ >>= 8;
  }
  bit_count_ = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out_.push_back(static_cast<std::uint8_t>(adler_ >> shift));
  }
}

}  // namespace vorline::terminal
