#include "terminal/encoders/repeated_row_deflate.h"

#include <algorithm>
#include <stdexcept>

namespace vorline::terminal {
namespace {

constexpr int kMaxMatch = 258;
constexpr int kMinMatch = 3;
// zlib never refers further back than its window less this lookahead.
constexpr std::size_t kZlibLookahead = 262;
// The reach of zlib's smallest window (9 bits): a row must be longer.
constexpr std::size_t kMinWindowReach = (std::size_t{1} << 9) - kZlibLookahead;

// Distance codes of deflate: the first distance of each code; code c has (c / 2 - 1) extra
// bits from code 4 on.
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

int distance_extra_bits(int code) { return code < 4 ? 0 : code / 2 - 1; }

// Length codes 257 ... 285 with their first length and extra bits.
struct LengthCode {
  int symbol;
  int base;
  int extra;
};
LengthCode length_code(int length) {
  static constexpr int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  int i = 28;
  while (kBase[i] > length) {
    --i;
  }
  return {257 + i, kBase[i], kExtra[i]};
}

// The window zlib may use: the largest power of two (9 ... 15 bits) whose reach stays
// inside one row.
int window_bits_within(std::size_t row_bytes) {
  int bits = 15;
  while (bits > 9 && (std::size_t{1} << bits) - kZlibLookahead >= row_bytes) {
    --bits;
  }
  return bits;
}

}  // namespace

RepeatedRowDeflate::RepeatedRowDeflate(std::size_t row_bytes, int repeat, int level,
                                       std::vector<std::uint8_t>& out)
    : row_bytes_(row_bytes), repeat_(std::max(repeat, 1)), out_(out) {
  // A copy reaches one row back, which deflate allows up to 32 KiB.
  if (repeat_ > 1 && (row_bytes <= kMinWindowReach || row_bytes > 32768)) {
    throw std::invalid_argument("RepeatedRowDeflate: rows too short or too long to repeat");
  }
  const int bits = repeat_ > 1 ? window_bits_within(row_bytes) : 15;
  // Raw deflate: the zlib header and checksum are written here, around zlib's blocks.
  // zlib walks its whole hash table each time the window slides, which a window shorter
  // than a row does once or twice a row: a small table keeps that cheap, and finds the
  // same matches in so short a window.
  const int memory_level = repeat_ > 1 ? 4 : 8;
  if (deflateInit2(&zs_, level, Z_DEFLATED, -bits, memory_level, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib: deflateInit2 failed");
  }
  // CMF: deflate with a 32 KiB window (the copies reach a whole row back); FLG: fastest
  // level, no dictionary, and the check bits that make CMF * 256 + FLG a multiple of 31.
  out_.push_back(0x78);
  out_.push_back(0x01);
}

RepeatedRowDeflate::~RepeatedRowDeflate() { deflateEnd(&zs_); }

void RepeatedRowDeflate::run_zlib(std::span<const std::uint8_t> in, int flush) {
  zs_.next_in = const_cast<Bytef*>(in.data());
  zs_.avail_in = static_cast<uInt>(in.size());
  for (;;) {
    const std::size_t used = out_.size();
    const std::size_t room = std::max<std::size_t>(deflateBound(&zs_, zs_.avail_in), 64);
    out_.resize(used + room);
    zs_.next_out = out_.data() + used;
    zs_.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&zs_, flush);
    out_.resize(out_.size() - zs_.avail_out);
    if (rc == Z_STREAM_ERROR) {
      throw std::runtime_error("zlib: deflate failed");
    }
    if (zs_.avail_out != 0 && zs_.avail_in == 0) {
      break;
    }
  }
}

void RepeatedRowDeflate::put_bits(std::uint32_t value, int count) {
  bit_buffer_ |= value << bit_count_;
  bit_count_ += count;
  while (bit_count_ >= 8) {
    out_.push_back(static_cast<std::uint8_t>(bit_buffer_));
    bit_buffer_ >>= 8;
    bit_count_ -= 8;
  }
}

void RepeatedRowDeflate::put_code(std::uint32_t code, int length) {
  std::uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) {
    reversed |= ((code >> i) & 1u) << (length - 1 - i);
  }
  put_bits(reversed, length);
}

// One block of fixed codes that copies the row just written `copies` more times, then an
// empty stored block that brings the stream back to a byte boundary for zlib.
void RepeatedRowDeflate::put_copies(int copies) {
  put_bits(0, 1);  // not the last block
  put_bits(1, 2);  // fixed Huffman codes
  const int distance = static_cast<int>(row_bytes_);
  int code = 29;
  while (kDistanceBase[code] > distance) {
    --code;
  }
  const auto put_match = [&](int length) {
    const LengthCode lc = length_code(length);
    // Fixed codes: 257 ... 279 are 7 bits from 0; 280 ... 287 are 8 bits from 0xC0.
    if (lc.symbol <= 279) {
      put_code(static_cast<std::uint32_t>(lc.symbol - 256), 7);
    } else {
      put_code(static_cast<std::uint32_t>(0xC0 + lc.symbol - 280), 8);
    }
    put_bits(static_cast<std::uint32_t>(length - lc.base), lc.extra);
    put_code(static_cast<std::uint32_t>(code), 5);
    put_bits(static_cast<std::uint32_t>(distance - kDistanceBase[code]), distance_extra_bits(code));
  };
  std::size_t left = row_bytes_ * static_cast<std::size_t>(copies);
  while (left > 0) {
    int length = static_cast<int>(std::min<std::size_t>(left, kMaxMatch));
    // Never leave a tail shorter than a match can be.
    if (left > kMaxMatch && left - kMaxMatch < kMinMatch) {
      length = kMaxMatch - kMinMatch;
    }
    put_match(length);
    left -= static_cast<std::size_t>(length);
  }
  put_code(0, 7);  // end of block
  put_bits(0, 1);  // empty stored block, not the last
  put_bits(0, 2);
  if (bit_count_ > 0) {
    put_bits(0, 8 - bit_count_);
  }
  put_bits(0x0000, 16);
  put_bits(0xFFFF, 16);
}

void RepeatedRowDeflate::add_row(std::span<const std::uint8_t> row, int times) {
  if (times <= 0 || times > repeat_) {
    if (times > repeat_) {
      throw std::invalid_argument("RepeatedRowDeflate: row repeated too often");
    }
    times = repeat_;
  }
  // Sync flush: zlib ends its block on a byte boundary, where the copies can follow.
  run_zlib(row, Z_SYNC_FLUSH);
  const uLong one = adler32(1, row.data(), static_cast<uInt>(row.size()));
  for (int k = 0; k < times; ++k) {
    adler_ =
        static_cast<std::uint32_t>(adler32_combine(adler_, one, static_cast<z_off_t>(row.size())));
  }
  if (times > 1) {
    put_copies(times - 1);
  }
}

void RepeatedRowDeflate::finish() {
  run_zlib({}, Z_FINISH);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out_.push_back(static_cast<std::uint8_t>(adler_ >> shift));
  }
}

}  // namespace vorline::terminal
