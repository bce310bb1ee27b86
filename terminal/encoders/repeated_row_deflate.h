#pragma once
// zlib compression of a picture enlarged by whole numbers: each row of the enlarged picture
// comes `repeat` times in a row. zlib sees each distinct row once; the copies after it are
// written as one block of back-references to the row just before, which costs a few bytes
// and no search. The stream decodes to every row `repeat` times, so the time to compress a
// picture shown 5 x 6 is that of a picture shown 5 x 1.
//
// For the back-references to stay right while zlib does not see the copies, zlib's window
// is kept shorter than one row: everything it refers to then lies in the current row or the
// end of the previous one, which the copies leave where zlib expects them.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorline::terminal {

class RepeatedRowDeflate {
 public:
  // Rows of `row_bytes` bytes, each to come `repeat` times (or as often as add_row says,
  // at most `repeat`); the compressed stream is appended to `out`. A repeat over 1 needs rows
  // of 251 bytes ... 32 KiB: longer than zlib's smallest window reaches, and within
  // deflate's reach.
  // zlib `level` 1 (fastest) ... 9.
  RepeatedRowDeflate(std::size_t row_bytes, int repeat, int level, std::vector<std::uint8_t>& out);
  ~RepeatedRowDeflate();
  RepeatedRowDeflate(const RepeatedRowDeflate&) = delete;
  RepeatedRowDeflate& operator=(const RepeatedRowDeflate&) = delete;

  // The next distinct row, row_bytes long, to come `times` times (0: `repeat`).
  void add_row(std::span<const std::uint8_t> row, int times = 0);
  // Ends the stream with its checksum. Nothing may be added after it.
  void finish();

 private:
  void run_zlib(std::span<const std::uint8_t> in, int flush);
  void put_bits(std::uint32_t value, int count);
  void put_code(std::uint32_t code, int length);  // a Huffman code, sent first bit first
  void put_copies(int copies);

  std::size_t row_bytes_;
  int repeat_;
  std::vector<std::uint8_t>& out_;
  z_stream zs_{};
  std::uint32_t adler_ = 1;
  std::uint32_t bit_buffer_ = 0;
  int bit_count_ = 0;
};

}  // namespace vorline::terminal
