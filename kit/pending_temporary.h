#pragma once
// The temporary file that a write is filling before it is renamed into place, known to the
// signal handlers so that a process ended by a signal leaves nothing behind.
//
// Its path is kept in a fixed buffer prepared before the file exists; the file is created
// and registered, and later renamed and unregistered, with signals held back, so a handler
// either sees no temporary or one that exists. There is one at a time (the programs are
// single-threaded and write one file at a time).

#include <optional>
#include <string>

#include "kit/failure.h"

namespace vorline::kit {

class PendingTemporary {
 public:
  // Creates an empty file, mode 0600, in `directory` under a short name of fixed length
  // (".vorline-" and six characters), so that it fits beside any name the file system
  // accepts. On failure fd() is -1 and failure() says why (EBUSY: another is pending).
  explicit PendingTemporary(const std::string& directory);
  // Removes the file unless commit() put it in place.
  ~PendingTemporary();
  PendingTemporary(const PendingTemporary&) = delete;
  PendingTemporary& operator=(const PendingTemporary&) = delete;

  int fd() const { return fd_; }
  const std::optional<Failure>& failure() const { return failure_; }

  // Closes the file (a failed close can be a failed write-back) and renames it to `target`.
  // Returns nothing when it is in place, else the failure; then the temporary file is gone.
  std::optional<Failure> commit(const std::string& target);

 private:
  void discard();

  int fd_ = -1;
  std::optional<Failure> failure_;  // why there is no file
  bool registered_ = false;         // this object's file is the pending one
};

// Removes the pending temporary file, if there is one. Async-signal-safe (an atomic exchange
// and unlink()): for signal handlers that end the process.
void remove_pending_temporary() noexcept;

}  // namespace vorline::kit
