/*
 * Copies rows into blocks on the caller's thread and plays them to the sink, in order, on a
 * worker. The mutex guards waiting_, spare_ and ended_, while filling_ and filled_rows_ belong to
 * the caller's side alone. begin() must come before row(), and finish() sends the last part block
 * and joins.
 */
#include "rows_on_a_thread.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vorline::prep {
namespace {

// About this much of a picture in a block, and this many blocks at most on their way.
constexpr std::size_t kBlockBytes = std::size_t{1} << 15;
constexpr std::size_t kBlocksWaiting = 4;

}  // namespace

void RowsOnAThread::begin(const RowLayout& layout, std::span<const std::uint8_t> icc) {
  to_.begin(layout, icc);
  row_bytes_ = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.bands) *
               (layout.sixteen_bits ? 2 : 1);
  // Rows of 3000 bytes go 10 to a block; a row longer than kBlockBytes gets a block to itself.
  rows_per_block_ = std::max<std::size_t>(1, kBlockBytes / std::max<std::size_t>(1, row_bytes_));
  filling_.resize(row_bytes_ * rows_per_block_);
  filled_rows_ = 0;
  // Started last, so the worker sees the sink begun and row_bytes_ set, and can read it without
  // the lock.
  worker_ = std::thread([this] { work(); });
}

void RowsOnAThread::row(const void* samples) {
  std::memcpy(filling_.data() + filled_rows_ * row_bytes_, samples, row_bytes_);
  if (++filled_rows_ < rows_per_block_) {
    return;
  }
  Block next;
  {
    // This lock ends before send() takes the same mutex, which cannot be locked twice by one
    // thread.
    std::unique_lock lock(mutex_);
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  next.resize(row_bytes_ * rows_per_block_);
  send(std::exchange(filling_, std::move(next)));
  filled_rows_ = 0;
}

void RowsOnAThread::send(Block block) {
  std::unique_lock lock(mutex_);
  // A slow sink holds the decoder back here until the worker takes a block.
  changed_.wait(lock, [this] { return waiting_.size() < kBlocksWaiting; });
  waiting_.push_back(std::move(block));
  changed_.notify_all();
}

void RowsOnAThread::finish() {
  // Nothing to join if begin() never ran or finish() already did, so the destructor can call it
  // again.
  if (!worker_.joinable()) {
    return;
  }
  if (filled_rows_ > 0) {
    // Cut to the rows filled, because work() tells the number of rows from the block's size.
    filling_.resize(filled_rows_ * row_bytes_);
    send(std::move(filling_));
    filled_rows_ = 0;
  }
  {
    std::unique_lock lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  worker_.join();
}

void RowsOnAThread::work() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
      // Empty after the wait means ended_ is set; blocks still queued at the end are handed on
      // first.
      if (waiting_.empty()) {
        return;
      }
      block = std::move(waiting_.front());
      waiting_.pop_front();
      changed_.notify_all();
    }
    for (std::size_t at = 0; at < block.size(); at += row_bytes_) {
      to_.row(block.data() + at);
    }
    std::unique_lock lock(mutex_);
    spare_.push_back(std::move(block));
  }
}

}  // namespace vorline::prep
