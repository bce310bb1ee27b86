#include "vips_library.h"

#include <dlfcn.h>

#include <mutex>

namespace vorline::prep {
namespace {

void drop_log_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

struct Opened {
  VipsCalls calls;
  bool ok = false;
  std::string why;
};

Opened open_vips() {
  Opened opened;
  const std::string name = vips_library_name();
  // Never closed: libvips starts threads and registers types that outlive any one picture.
  void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = ::dlerror();
    opened.why = error != nullptr ? error : name + ": cannot be opened";
    return opened;
  }
  VipsCalls& calls = opened.calls;
  bool all = true;
  // dlsym searches the library and the ones it was linked with (glib, gobject).
#define VORLINE_VIPS_LOOK_UP(function)                                                      \
  calls.function = reinterpret_cast<decltype(calls.function)>(::dlsym(library, #function)); \
  if (calls.function == nullptr) {                                                          \
    opened.why = name + " has no " #function;                                               \
    all = false;                                                                            \
  }
  VORLINE_VIPS_CALLS(VORLINE_VIPS_LOOK_UP)
#undef VORLINE_VIPS_LOOK_UP
  if (!all) {
    return opened;
  }
  if (calls.vips_init("vorline-prep") != 0) {
    opened.why = "libvips did not start";
    return opened;
  }
  // Each picture is read once: nothing is worth keeping in the operation cache. The rows
  // are pulled in one thread, as a sequential decoder gives them; more workers would only
  // hold more buffers.
  calls.vips_cache_set_max(0);
  calls.vips_concurrency_set(1);
  // The decoders' warnings say what the error that follows says, or are about data that is
  // refused anyway: the user is told once, by the program.
  calls.g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          drop_log_message, nullptr);
  opened.ok = true;
  return opened;
}

}  // namespace

std::string vips_library_name() {
  // libtool's rule: the file's number is the interface number less its age.
  return "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);
}

const VipsCalls* vips_calls(std::string& why) {
  static Opened opened;
  static std::once_flag once;
  std::call_once(once, [] { opened = open_vips(); });
  if (!opened.ok) {
    why = opened.why;
    return nullptr;
  }
  return &opened.calls;
}

}  // namespace vorline::prep
