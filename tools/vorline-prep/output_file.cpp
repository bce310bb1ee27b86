#include "output_file.h"

#include <unistd.h>

#include <cerrno>

#include "kit/pending_temporary.h"
#include "kit/replace_file.h"

namespace vorline::prep {
namespace {

extern "C" void on_ending_signal(int sig) {
  kit::remove_pending_temporary();
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it act at once.
  ::raise(sig);
}

}  // namespace

TemporaryRemovedOnSignals::TemporaryRemovedOnSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    installed_[i] = ::sigaction(kSignals[i], nullptr, &old_[i]) == 0 &&
                    old_[i].sa_handler != SIG_IGN && ::sigaction(kSignals[i], &sa, nullptr) == 0;
  }
}

TemporaryRemovedOnSignals::~TemporaryRemovedOnSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed_[i]) {
      ::sigaction(kSignals[i], &old_[i], nullptr);
    }
  }
}

std::optional<kit::Failure> output_refusal(const std::string& path) {
  // access() asks with the real user's rights, which are the ones the user has here; a
  // name that does not exist yet is the folder's business, found at the write.
  if (::access(path.c_str(), W_OK) == 0) {
    return std::nullopt;
  }
  if (errno == EACCES || errno == EROFS) {
    return kit::failed("access");
  }
  return std::nullopt;
}

std::optional<kit::Failure> write_file_replacing(const std::string& path,
                                                 std::span<const std::uint8_t> bytes) {
  const TemporaryRemovedOnSignals cleanup;
  return kit::replace_file(path, bytes);
}

}  // namespace vorline::prep
