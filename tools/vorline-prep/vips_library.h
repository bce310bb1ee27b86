#pragma once
// libvips, opened with dlopen the first time a picture needs it (WebP, HEIC/AVIF, TIFF, GIF,
// BMP, TGA, the rarer PNG, JPEG and PNM variants), so that reading a PNG, JPEG, PNM or PCX
// never maps it and its hundred libraries. The headers give the types; every call goes
// through the table below, filled by dlsym.

#include <vips/vips.h>

#include <string>

namespace vorline::prep {

#define VORLINE_VIPS_CALLS(X)      \
  X(vips_init)                     \
  X(vips_cache_set_max)            \
  X(vips_concurrency_set)          \
  X(vips_error_buffer)             \
  X(vips_error_clear)              \
  X(vips_source_custom_new)        \
  X(vips_source_new_from_memory)   \
  X(vips_source_sniff_at_most)     \
  X(vips_source_rewind)            \
  X(vips_source_read)              \
  X(vips_foreign_find_load_source) \
  X(vips_image_new_from_source)    \
  X(vips_magickload)               \
  X(vips_webpload_source)          \
  X(vips_jpegload_source)          \
  X(vips_image_get_orientation)    \
  X(vips_image_get_typeof)         \
  X(vips_colourspace)              \
  X(vips_colourspace_issupported)  \
  X(vips_icc_transform)            \
  X(vips_cast_ushort)              \
  X(vips_extract_band)             \
  X(vips_region_new)               \
  X(vips_region_prepare)           \
  X(g_log_set_handler)             \
  X(g_object_unref)                \
  X(g_signal_connect_data)

struct VipsCalls {
// A member named as the function it points to (a name, which parentheses would break).
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define VORLINE_VIPS_POINTER(name) decltype(&::name) name = nullptr;
  VORLINE_VIPS_CALLS(VORLINE_VIPS_POINTER)
#undef VORLINE_VIPS_POINTER
};

// The library's file name: its major version is that of the headers built against.
std::string vips_library_name();

// libvips opened and started once in the process, or nothing, with the reason in `why`.
const VipsCalls* vips_calls(std::string& why);

}  // namespace vorline::prep
