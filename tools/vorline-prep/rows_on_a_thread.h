#pragma once
// Rows handed on to another sink on a thread of its own, a block of rows at a time, so that
// the decoder's work (the entropy decoding, the inverse DCT, the inflating) and the sink's
// (the colour transform, the luminance, the area average) overlap. A few blocks wait at
// most, so memory stays flat. The header's questions and begin() are answered on the
// decoder's thread, before the other one starts.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "decoded_rows.h"

namespace vorline::prep {

class RowsOnAThread final : public RowSink {
 public:
  explicit RowsOnAThread(RowSink& to) : to_(to) {}
  ~RowsOnAThread() override { finish(); }
  RowsOnAThread(const RowsOnAThread&) = delete;
  RowsOnAThread& operator=(const RowsOnAThread&) = delete;

  std::optional<Size> final_size(Size stored, int orientation) override {
    return to_.final_size(stored, orientation);
  }
  void begin(const RowLayout& layout, std::span<const std::uint8_t> icc) override;
  void row(const void* samples) override;

  // Every row handed on (the last block too), the other thread ended. Called once the
  // decoder is done, whether it finished or failed.
  void finish();

 private:
  using Block = std::vector<std::byte>;
  void send(Block block);
  void work();

  RowSink& to_;
  std::size_t row_bytes_ = 0;
  std::size_t rows_per_block_ = 0;
  Block filling_;
  std::size_t filled_rows_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> waiting_;
  std::vector<Block> spare_;  // blocks handed back, to be filled again
  bool ended_ = false;
  std::thread worker_;
};

}  // namespace vorline::prep
