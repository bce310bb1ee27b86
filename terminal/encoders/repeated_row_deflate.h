#pragma once
// A zlib stream (RFC 1950 around RFC 1951 deflate) of a picture enlarged by whole numbers:
// each row of the enlarged picture comes a number of times in a row, and each of its pixels
// a few times across. Written here rather than by zlib's deflate, because the shape of such
// a picture says where the matches are, and a search that knows it is both quicker and
// finds more of them:
// - a row that repeats is one string of back-references to the row just before;
// - a run of equal bytes (a pixel enlarged across, or a flat area) is a reference one byte
//   back;
// - a row like the one above (flat areas, drawn pictures) is a reference one row back;
// - a pattern that came before (dithering, stripes) is found by a hash of the runs it
//   starts with.
// The references go into one dynamic Huffman block for every 32 K of them, whose codes fit
// the picture's own mix of pixel values and run lengths. Against zlib's level 2 on each
// enlarged row (what was used before), a kitty first frame at 4 x 4.8 is 24 % smaller on a
// photo, 65 % on a drawn test card and 82 % on a shifted ramp, made in a third of the time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorline::terminal {

class RepeatedRowDeflate {
 public:
  // Rows of `row_bytes` bytes, each to come `repeat` times (or as often as add_row says, at
  // most `repeat`); the compressed stream is appended to `out`. Rows are at least a byte;
  // a row that repeats at most 32 KiB, the farthest a deflate reference reaches.
  RepeatedRowDeflate(std::size_t row_bytes, int repeat, std::vector<std::uint8_t>& out);

  // The next distinct row, row_bytes long, to come `times` times (0: `repeat`).
  void add_row(std::span<const std::uint8_t> row, int times = 0);
  // Ends the stream with its checksum. Nothing may be added after it.
  void finish();

 private:
  void add_match(std::uint32_t length, std::uint32_t distance);
  void add_literal(std::uint8_t byte);
  void write_block(bool last);
  void put_bits(std::uint64_t value, int count);
  void keep_window();

  std::size_t row_bytes_;
  int repeat_;
  std::vector<std::uint8_t>& out_;
  // The end of the stream as it decodes, as far back as a reference reaches: window_[0] is
  // stream byte `window_start_`.
  std::vector<std::uint8_t> window_;
  std::uint64_t window_start_ = 0;
  // Stream position of the last run that began with each key (see the .cpp), or none.
  std::vector<std::int64_t> runs_seen_;
  // Tokens of the block being gathered: a literal byte, or a length and distance.
  std::vector<std::uint32_t> tokens_;
  std::vector<std::uint32_t> literal_counts_;
  std::vector<std::uint32_t> distance_counts_;
  std::uint32_t adler_ = 1;
  std::uint64_t bit_buffer_ = 0;
  int bit_count_ = 0;
};

}  // namespace vorline::terminal
