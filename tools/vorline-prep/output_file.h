#pragma once
// Writing the output so that a failure never leaves a half-written picture behind, and a
// signal that ends the program leaves no temporary file.

#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>

#include "kit/ending_signals.h"
#include "kit/failure.h"

namespace vorline::prep {

// While it lives, every signal that ends the process by default (and can be caught) first
// removes the pending temporary file (kit::remove_pending_temporary), then ends the process
// as it would have. A signal the process was started with ignored (nohup) stays ignored.
// SIGXFSZ is left out: kit::replace_file turns it into an ordinary error.
class TemporaryRemovedOnSignals {
 public:
  TemporaryRemovedOnSignals();
  ~TemporaryRemovedOnSignals();
  TemporaryRemovedOnSignals(const TemporaryRemovedOnSignals&) = delete;
  TemporaryRemovedOnSignals& operator=(const TemporaryRemovedOnSignals&) = delete;

  // kit::kEndingSignals but SIGXFSZ.
  static constexpr auto kSignals = [] {
    std::array<int, std::size(kit::kEndingSignals) - 1> numbers{};
    std::size_t n = 0;
    for (const kit::EndingSignal& s : kit::kEndingSignals) {
      if (s.number != SIGXFSZ) {
        numbers[n++] = s.number;
      }
    }
    return numbers;
  }();

 private:
  std::array<struct sigaction, kSignals.size()> old_{};
  std::array<bool, kSignals.size()> installed_{};
};

// Why an existing output may not be written by this user, checked as the shell would
// before `>` (the rename that replaces a file would otherwise ignore its mode): a file or a
// link to one that the user lacks write permission for ("Permission denied"), or one on a
// read-only file system. Nothing for a name that does not exist yet.
std::optional<kit::Failure> output_refusal(const std::string& path);

// Writes `bytes` as the file at `path` through kit::replace_file (a temporary file renamed
// over the target; a pipe or a device written directly, a pipe without a reader refused; a
// file size limit reported as "File too large"). While it writes, the signals that end the
// process remove the temporary file first and then end it as they would have.
// Returns nothing when it is written, else the failure.
std::optional<kit::Failure> write_file_replacing(const std::string& path,
                                                 std::span<const std::uint8_t> bytes);

}  // namespace vorline::prep
