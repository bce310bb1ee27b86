#include "picture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gif_frame_check.h"
#include "kit/failure.h"
#include "luminance.h"
#include "orientation.h"
#include "pcx_reader.h"
#include "prepare.h"
#include "resample.h"
#include "tone.h"

namespace vorline::prep {
namespace {

// ---------------------------------------------------------------------------------------
// libvips, started once.

void drop_log_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

bool vips_started(const char* program_name) {
  static bool started = false;
  static std::once_flag once;
  std::call_once(once, [program_name] {
    if (VIPS_INIT(program_name) != 0) {
      return;
    }
    // Each picture is read once: nothing is worth keeping in the operation cache. The rows
    // are pulled in one thread, as a sequential decoder gives them; more workers would
    // only hold more buffers.
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    // The decoders' warnings say what the error that follows says, or are about data that
    // is refused anyway: the user is told once, by the program.
    g_log_set_handler("VIPS",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                      drop_log_message, nullptr);
    started = true;
  });
  return started;
}

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Image = std::unique_ptr<VipsImage, GObjectUnref>;
using Source = std::unique_ptr<VipsSource, GObjectUnref>;
using Region = std::unique_ptr<VipsRegion, GObjectUnref>;

struct Failed {
  ReadStatus status = ReadStatus::kDamaged;
  std::string error;
};

// The first line of libvips' error buffer, without the name of the part that raised it;
// a picture that ends too soon, whatever the decoder calls it, is "truncated".
std::string vips_reason() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* cut :
       {"premature end", "truncated", "not enough data", "end of file", "unexpected end",
        "out of data", "short read", "end of stream", "unable to read image data",
        "insufficient image data", "memory area too small"}) {
    if (lower.find(cut) != std::string::npos) {
      return "truncated";
    }
  }
  const std::size_t end = text.find('\n');
  std::string line = text.substr(0, end);
  if (const std::size_t colon = line.find(": "); colon != std::string::npos && colon < 24) {
    line = line.substr(colon + 2);
  }
  return line.empty() ? "cannot be decoded" : line;
}

// ---------------------------------------------------------------------------------------
// The input file.

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

struct OpenedInput {
  Fd fd;
  bool regular = false;
};

// A regular file or a named pipe, opened without waiting for a pipe's writer.
kit::OrFailure<OpenedInput> open_input(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return kit::failed("open");
  }
  OpenedInput input{Fd(fd), false};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return kit::failed("fstat");
  }
  if (S_ISDIR(st.st_mode)) {
    return kit::Failure{"open", EISDIR};
  }
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    return kit::Failure{"not a file or a pipe", 0};
  }
  // The reads wait for a pipe's writer as usual; one without a writer reads as empty.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  input.regular = S_ISREG(st.st_mode);
  return input;
}

// A libvips source that reads the descriptor with read() and seeks it where it can: never
// mapped, so that a decoder that would map a whole file (the PNM reader does) reads it as a
// stream instead, and the file's pages do not count against the process's memory.
gint64 read_descriptor(VipsSourceCustom*, void* buffer, gint64 length, void* user) {
  const int fd = *static_cast<int*>(user);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(length));
    if (n >= 0 || errno != EINTR) {
      return n;
    }
  }
}

gint64 seek_descriptor(VipsSourceCustom*, gint64 offset, int whence, void* user) {
  return ::lseek(*static_cast<int*>(user), offset, whence);
}

Source descriptor_source(int& fd) {
  VipsSourceCustom* custom = vips_source_custom_new();
  if (custom == nullptr) {
    return nullptr;
  }
  g_signal_connect(custom, "read", G_CALLBACK(read_descriptor), &fd);
  g_signal_connect(custom, "seek", G_CALLBACK(seek_descriptor), &fd);
  return Source(VIPS_SOURCE(custom));
}

// ---------------------------------------------------------------------------------------
// Which decoder.

// The libvips decoders that read a picture from a stream, as it arrives. The others that
// the library has (PDF, SVG, its own formats, ...) are not pictures a user gives here and
// are not let near the data.
constexpr std::array kStreamingLoaders = {
    std::string_view("VipsForeignLoadJpegSource"),  std::string_view("VipsForeignLoadPngSource"),
    std::string_view("VipsForeignLoadNsgifSource"), std::string_view("VipsForeignLoadWebpSource"),
    std::string_view("VipsForeignLoadTiffSource"),  std::string_view("VipsForeignLoadHeifSource"),
    std::string_view("VipsForeignLoadPpmSource"),
};

constexpr const char* kUnsupportedMessage =
    "not a PNG, JPEG, GIF, WebP, HEIC, AVIF, TIFF, BMP, TGA, PNM or PCX picture";

std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// BMP and TGA: ImageMagick reads them, told the format by name, since a TGA header has no
// signature that it would find by itself. Only headers that are plainly one of the two are
// handed over, so that nothing else reaches ImageMagick's other readers.
const char* whole_picture_format(const unsigned char* head, std::size_t n) {
  if (n >= 18 && head[0] == 'B' && head[1] == 'M') {
    return "BMP";
  }
  if (n >= 18) {
    const unsigned colour_map = head[1];
    const unsigned type = head[2];
    const unsigned depth = head[16];
    const bool type_ok =
        type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool depth_ok = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (colour_map <= 1 && type_ok && depth_ok && le16(head + 12) > 0 && le16(head + 14) > 0) {
      return "TGA";
    }
  }
  return nullptr;
}

// The first bytes of the formats the streaming decoders read.
bool has_known_signature(const unsigned char* head, std::size_t n) {
  const auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return n >= at + magic.size() &&
           std::equal(magic.begin(), magic.end(), head + at,
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
  };
  using namespace std::string_view_literals;
  return starts("\x89PNG"sv) || starts("\xff\xd8\xff"sv) || starts("GIF8"sv) ||
         (starts("RIFF"sv) && starts("WEBP"sv, 8)) || starts("ftyp"sv, 4) || starts("II*\0"sv) ||
         starts("MM\0*"sv) || starts("P5"sv) || starts("P6"sv);
}

// ---------------------------------------------------------------------------------------
// Pixels.

const std::array<float, 65536>& linear_of_16bit() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<float, 65536>>();
    for (std::size_t i = 0; i < t->size(); ++i) {
      (*t)[i] = srgb_to_linear(static_cast<float>(i) / 65535.0f);
    }
    return t;
  }();
  return *table;
}

// The picture as 8 or 16-bit sRGB (1 band grey, 2 grey and alpha, 3 colour, 4 colour and
// alpha): through its ICC profile where it has one (and CMYK through a default one), other
// encodings converted.
std::variant<Image, Failed> as_srgb(Image image) {
  VipsImage* out = nullptr;
  if (image->Coding != VIPS_CODING_NONE) {
    if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
      return Failed{ReadStatus::kDamaged, vips_reason()};
    }
    image.reset(out);
  }
  const bool has_profile = vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME) != 0;
  if (has_profile || image->Type == VIPS_INTERPRETATION_CMYK) {
    // 16 bits out, so that the transform itself adds no banding; a profile that cannot be
    // read is passed over, as browsers do, and the picture taken as sRGB.
    if (vips_icc_transform(image.get(), &out, "srgb", "embedded", TRUE, "intent",
                           VIPS_INTENT_RELATIVE, "depth", 16, nullptr) == 0) {
      image.reset(out);
    } else {
      vips_error_clear();
    }
  }
  const VipsBandFormat format = image->BandFmt;
  if (format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT) {
    const VipsInterpretation to =
        image->Bands >= 3 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_GREY16;
    if (vips_colourspace_issupported(image.get()) &&
        vips_colourspace(image.get(), &out, to, nullptr) == 0) {
      image.reset(out);
    } else {
      vips_error_clear();
      if (vips_cast_ushort(image.get(), &out, nullptr) != 0) {
        return Failed{ReadStatus::kDamaged, vips_reason()};
      }
      image.reset(out);
    }
  }
  if (image->BandFmt != VIPS_FORMAT_UCHAR && image->BandFmt != VIPS_FORMAT_USHORT) {
    if (vips_cast_ushort(image.get(), &out, nullptr) != 0) {
      return Failed{ReadStatus::kDamaged, vips_reason()};
    }
    image.reset(out);
  }
  if (image->Bands > 4) {
    if (vips_extract_band(image.get(), &out, 0, "n", 4, nullptr) != 0) {
      return Failed{ReadStatus::kDamaged, vips_reason()};
    }
    image.reset(out);
  }
  return image;
}

// One row as red, green, blue and alpha, whatever the bands: `Sample` is the image's sample.
template <typename Sample, typename Each>
void for_each_pixel(const Sample* row, int width, int bands, Each each) {
  for (int x = 0; x < width; ++x) {
    const Sample* p = row + static_cast<std::ptrdiff_t>(x) * bands;
    switch (bands) {
      case 1:
        each(p[0], p[0], p[0], static_cast<Sample>(~Sample{0}));
        break;
      case 2:
        each(p[0], p[0], p[0], p[1]);
        break;
      case 3:
        each(p[0], p[1], p[2], static_cast<Sample>(~Sample{0}));
        break;
      default:
        each(p[0], p[1], p[2], p[3]);
        break;
    }
  }
}

// Hands the picture's rows to `row`, top to bottom, a strip at a time: a sequential decoder
// keeps only the lines it is working on.
using RowSink = std::function<void(const void* row, int width, int bands, bool sixteen_bits)>;

std::optional<Failed> pull_rows(VipsImage* image, const RowSink& row) {
  const Region region(vips_region_new(image));
  if (!region) {
    return Failed{ReadStatus::kDamaged, vips_reason()};
  }
  const int width = image->Xsize;
  const int height = image->Ysize;
  const bool sixteen = image->BandFmt == VIPS_FORMAT_USHORT;
  constexpr int kStrip = 16;
  for (int top = 0; top < height; top += kStrip) {
    const VipsRect rect{0, top, width, std::min(kStrip, height - top)};
    if (vips_region_prepare(region.get(), &rect) != 0) {
      return Failed{ReadStatus::kDamaged, vips_reason()};
    }
    for (int y = top; y < top + rect.height; ++y) {
      // The region starts at column 0, so a row starts at its line's first byte.
      const auto line = static_cast<std::size_t>(y - region->valid.top);
      row(region->data + line * static_cast<std::size_t>(region->bpl), width, image->Bands,
          sixteen);
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Opening the picture: which decoder, its header, and the size it is decoded at.

// JPEG decodes at 1/2, 1/4 or 1/8 of its size for little more than the cost of the smaller
// picture. The shrink is taken only while the decoded picture keeps at least this many
// pixels for each one of the working size each way, so that the final area average, made in
// linear light, still decides the levels; the decoder's own averaging is in the encoded
// levels, which darkens fine light-and-dark detail a little.
constexpr int kDecodedPerWorkingPixel = 4;

int jpeg_shrink(int width, int height, Size working) {
  int shrink = 1;
  for (const int s : {2, 4, 8}) {
    if (width / s >= kDecodedPerWorkingPixel * working.width &&
        height / s >= kDecodedPerWorkingPixel * working.height) {
      shrink = s;
    }
  }
  return shrink;
}

// A PCX or GIF file is read whole, as it is stored (a PCX's palette is at the end; the GIF
// decoder wants the whole file anyway), at most this much of it.
constexpr std::size_t kMaxWholeFileBytes = std::size_t{256} << 20;

std::variant<std::vector<std::uint8_t>, Failed> whole_source(VipsSource* source) {
  if (vips_source_rewind(source) != 0) {
    return Failed{ReadStatus::kUnreadable, vips_reason()};
  }
  std::vector<std::uint8_t> file;
  std::array<std::uint8_t, 1 << 16> chunk{};
  for (;;) {
    const gint64 n = vips_source_read(source, chunk.data(), chunk.size());
    if (n < 0) {
      return Failed{ReadStatus::kUnreadable, vips_reason()};
    }
    if (n == 0) {
      break;
    }
    if (file.size() + static_cast<std::size_t>(n) > kMaxWholeFileBytes) {
      return Failed{ReadStatus::kUnreadable, "larger than 256 MiB"};
    }
    file.insert(file.end(), chunk.begin(), chunk.begin() + n);
  }
  if (vips_source_rewind(source) != 0) {
    return Failed{ReadStatus::kUnreadable, vips_reason()};
  }
  return file;
}

struct Opened {
  Image image;
  int orientation = 1;
  Size shown;  // the picture's size right side up, before any shrink on load
};

constexpr VipsFailOn kFailOn = VIPS_FAIL_ON_WARNING;

std::variant<Opened, Failed> open_picture(VipsSource* source, const std::string* path, bool regular,
                                          bool enlarge, bool whole, std::uint64_t max_pixels) {
  unsigned char* head = nullptr;
  const gint64 sniffed = vips_source_sniff_at_most(source, &head, 32);
  if (sniffed <= 0) {
    vips_error_clear();
    return Failed{ReadStatus::kUnsupported, "the file is empty"};
  }
  // A copy: the decoders' own sniffing below may move the source's buffer.
  std::array<unsigned char, 32> head_bytes{};
  const auto head_size = std::min(head_bytes.size(), static_cast<std::size_t>(sniffed));
  std::copy_n(head, head_size, head_bytes.begin());
  Image image;
  const char* loader = vips_foreign_find_load_source(source);
  vips_error_clear();
  const bool streaming =
      loader != nullptr && std::find(kStreamingLoaders.begin(), kStreamingLoaders.end(),
                                     std::string_view(loader)) != kStreamingLoaders.end();
  bool is_jpeg = false;
  bool is_webp = false;
  bool decoded_whole = false;
  if (streaming) {
    // GIF and HEIF frames are decoded whole by their libraries, at full size.
    const bool gif = std::string_view(loader) == "VipsForeignLoadNsgifSource";
    decoded_whole = gif || std::string_view(loader) == "VipsForeignLoadHeifSource";
    // The limit first, from the header's screen size: the check below reads the file.
    if (gif && head_size >= 10 &&
        std::uint64_t{le16(head_bytes.data() + 6)} * le16(head_bytes.data() + 8) >
            std::min(max_pixels, kMaxWholePixels)) {
      return Failed{ReadStatus::kUnreadable,
                    "a GIF or HEIF picture of more than 100 million pixels"};
    }
    if (gif) {
      auto file = whole_source(source);
      if (auto* f = std::get_if<Failed>(&file)) {
        return *f;
      }
      if (check_first_gif_frame(std::get<std::vector<std::uint8_t>>(file)) != GifFrame::kComplete) {
        return Failed{ReadStatus::kDamaged, "truncated"};
      }
    }
    is_jpeg = std::string_view(loader) == "VipsForeignLoadJpegSource";
    is_webp = std::string_view(loader) == "VipsForeignLoadWebpSource";
    VipsImage* out = vips_image_new_from_source(source, "", "access",
                                                whole ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL,
                                                "fail_on", kFailOn, nullptr);
    if (out == nullptr) {
      return Failed{ReadStatus::kDamaged, vips_reason()};
    }
    image.reset(out);
  } else if (const char* format = whole_picture_format(head_bytes.data(), head_size)) {
    if (path == nullptr || !regular) {
      return Failed{ReadStatus::kUnsupported,
                    std::string(format) + " is read from a file, not from a pipe"};
    }
    VipsImage* out = nullptr;
    if (vips_magickload((std::string(format) + ":" + *path).c_str(), &out, "fail_on", kFailOn,
                        nullptr) != 0) {
      return Failed{ReadStatus::kDamaged, vips_reason()};
    }
    image.reset(out);
    if (static_cast<std::uint64_t>(image->Xsize) * static_cast<std::uint64_t>(image->Ysize) >
        kMaxWholePixels) {
      return Failed{ReadStatus::kUnreadable,
                    "a BMP or TGA picture of more than 100 million pixels"};
    }
  } else if (has_known_signature(head_bytes.data(), head_size)) {
    // The signature of a format that is read, but the decoder does not take the file: its
    // header is cut off or broken (a TIFF cut before its directory, say).
    return Failed{ReadStatus::kDamaged, "truncated or broken header"};
  } else {
    return Failed{ReadStatus::kUnsupported, kUnsupportedMessage};
  }

  Opened opened;
  opened.orientation = vips_image_get_orientation(image.get());
  const int width = image->Xsize;
  const int height = image->Ysize;
  if (width <= 0 || height <= 0) {
    return Failed{ReadStatus::kDamaged, "no pixels"};
  }
  if (decoded_whole && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
                           std::min(max_pixels, kMaxWholePixels)) {
    return Failed{ReadStatus::kUnreadable, "a GIF or HEIF picture of more than 100 million pixels"};
  }
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_pixels) {
    return Failed{ReadStatus::kUnreadable, max_pixels == kMaxInputPixels
                                               ? "more than 1000 million pixels"
                                               : "more pixels than allowed"};
  }
  const bool swap = orientation_swaps_sides(opened.orientation);
  opened.shown = swap ? Size{height, width} : Size{width, height};
  const Size working = working_size(opened.shown.width, opened.shown.height, enlarge);
  const Size stored = swap ? Size{working.height, working.width} : working;
  if (is_webp && !whole) {
    // WebP has no rows to stream: it is decoded whole, but at the scale asked for.
    const double scale = std::max(kDecodedPerWorkingPixel * stored.width / double(width),
                                  kDecodedPerWorkingPixel * stored.height / double(height));
    if (scale < 1.0) {
      image.reset();
      VipsImage* out = nullptr;
      if (vips_webpload_source(source, &out, "scale", scale, "access", VIPS_ACCESS_SEQUENTIAL,
                               "fail_on", kFailOn, nullptr) != 0) {
        return Failed{ReadStatus::kDamaged, vips_reason()};
      }
      image.reset(out);
    }
  }
  if (is_jpeg && !whole) {
    if (const int shrink = jpeg_shrink(width, height, stored); shrink > 1) {
      image.reset();
      VipsImage* out = nullptr;
      if (vips_jpegload_source(source, &out, "shrink", shrink, "access", VIPS_ACCESS_SEQUENTIAL,
                               "fail_on", kFailOn, nullptr) != 0) {
        return Failed{ReadStatus::kDamaged, vips_reason()};
      }
      image.reset(out);
    }
  }
  opened.image = std::move(image);
  return opened;
}

// ---------------------------------------------------------------------------------------
// The grey picture.

struct GreyRows {
  explicit GreyRows(Size from, Size to)
      : resampler(from, to), line(static_cast<std::size_t>(from.width)) {}
  AreaResampler resampler;
  std::vector<float> line;
};

GreyRead failed_read(const Failed& f) { return {f.status, f.error, {}}; }

GreyRead pcx_from_source(VipsSource* source, bool enlarge) {
  auto file = whole_source(source);
  if (auto* f = std::get_if<Failed>(&file)) {
    return failed_read(*f);
  }
  return read_pcx_grey(std::get<std::vector<std::uint8_t>>(file), enlarge);
}

GreyRead grey_from_source(VipsSource* source, const std::string* path, bool regular, bool enlarge,
                          std::uint64_t max_pixels) {
  unsigned char* head = nullptr;
  const gint64 sniffed = vips_source_sniff_at_most(source, &head, 4);
  vips_error_clear();
  if (sniffed > 0 && looks_like_pcx({head, static_cast<std::size_t>(sniffed)})) {
    return pcx_from_source(source, enlarge);
  }
  auto opened = open_picture(source, path, regular, enlarge, false, max_pixels);
  if (auto* f = std::get_if<Failed>(&opened)) {
    return failed_read(*f);
  }
  Opened& picture = std::get<Opened>(opened);
  auto srgb = as_srgb(std::move(picture.image));
  if (auto* f = std::get_if<Failed>(&srgb)) {
    return failed_read(*f);
  }
  const Image image = std::move(std::get<Image>(srgb));
  const Size working = working_size(picture.shown.width, picture.shown.height, enlarge);
  const bool swap = orientation_swaps_sides(picture.orientation);
  const Size stored_working = swap ? Size{working.height, working.width} : working;
  GreyRows rows({image->Xsize, image->Ysize}, stored_working);
  const std::array<float, 256>& lin8 = linear_of_8bit();
  const std::array<float, 65536>* lin16 =
      image->BandFmt == VIPS_FORMAT_USHORT ? &linear_of_16bit() : nullptr;
  const auto on_row = [&](const void* data, int width, int bands, bool sixteen) {
    float* out = rows.line.data();
    if (sixteen) {
      const auto& lin = *lin16;
      for_each_pixel(static_cast<const std::uint16_t*>(data), width, bands,
                     [&](std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
                       *out++ = luminance_over_black(lin[r], lin[g], lin[b], static_cast<float>(a),
                                                     65535.0f);
                     });
    } else {
      for_each_pixel(static_cast<const std::uint8_t*>(data), width, bands,
                     [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
                       *out++ = luminance_over_black(lin8, r, g, b, a);
                     });
    }
    rows.resampler.add_row(rows.line);
  };
  if (const auto failure = pull_rows(image.get(), on_row)) {
    return failed_read(*failure);
  }
  GreyPicture stored{stored_working, rows.resampler.take_result()};
  return {ReadStatus::kOk, {}, shown_upright(stored, picture.orientation)};
}

}  // namespace

bool start_decoders(const char* program_name) { return vips_started(program_name); }

GreyRead read_grey_picture(const std::string& path, bool enlarge) {
  auto input = open_input(path);
  if (!input) {
    return {ReadStatus::kUnreadable, input.failure().reason(), {}};
  }
  OpenedInput& file = *input;
  if (!vips_started("vorline-prep")) {
    return {ReadStatus::kUnreadable, "the picture decoders (libvips) did not start", {}};
  }
  const Source source = descriptor_source(file.fd.fd);
  if (!source) {
    return {ReadStatus::kUnreadable, vips_reason(), {}};
  }
  return grey_from_source(source.get(), &path, file.regular, enlarge, kMaxInputPixels);
}

GreyRead read_grey_picture(std::span<const std::uint8_t> bytes, bool enlarge,
                           std::uint64_t max_pixels) {
  if (bytes.empty()) {
    return {ReadStatus::kUnsupported, "the file is empty", {}};
  }
  if (!vips_started("vorline-prep")) {
    return {ReadStatus::kUnreadable, "the picture decoders (libvips) did not start", {}};
  }
  const Source source(vips_source_new_from_memory(bytes.data(), bytes.size()));
  if (!source) {
    return {ReadStatus::kUnreadable, vips_reason(), {}};
  }
  return grey_from_source(source.get(), nullptr, false, enlarge, max_pixels);
}

WholeRead read_whole_picture(const std::string& path) {
  auto input = open_input(path);
  if (!input) {
    return {ReadStatus::kUnreadable, input.failure().reason(), {}};
  }
  OpenedInput& file = *input;
  if (!vips_started("vorline-prep")) {
    return {ReadStatus::kUnreadable, "the picture decoders (libvips) did not start", {}};
  }
  const Source source = descriptor_source(file.fd.fd);
  if (!source) {
    return {ReadStatus::kUnreadable, vips_reason(), {}};
  }
  auto opened = open_picture(source.get(), &path, file.regular, false, true, kMaxWholePixels);
  if (auto* f = std::get_if<Failed>(&opened)) {
    return {f->status, f->error, {}};
  }
  Opened& picture = std::get<Opened>(opened);
  if (static_cast<std::uint64_t>(picture.shown.width) *
          static_cast<std::uint64_t>(picture.shown.height) >
      kMaxWholePixels) {
    return {ReadStatus::kUnreadable, "more than 100 million pixels", {}};
  }
  VipsImage* upright = nullptr;
  if (vips_autorot(picture.image.get(), &upright, nullptr) != 0) {
    return {ReadStatus::kDamaged, vips_reason(), {}};
  }
  auto srgb = as_srgb(Image(upright));
  if (auto* f = std::get_if<Failed>(&srgb)) {
    return {f->status, f->error, {}};
  }
  const Image image = std::move(std::get<Image>(srgb));
  WholeRead result;
  result.image.width = image->Xsize;
  result.image.height = image->Ysize;
  result.image.rgba.reserve(static_cast<std::size_t>(image->Xsize) *
                            static_cast<std::size_t>(image->Ysize) * 4);
  const auto on_row = [&](const void* data, int width, int bands, bool sixteen) {
    auto& out = result.image.rgba;
    if (sixteen) {
      const auto to8 = [](std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); };
      for_each_pixel(static_cast<const std::uint16_t*>(data), width, bands,
                     [&](std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
                       out.insert(out.end(), {to8(r), to8(g), to8(b), to8(a)});
                     });
    } else {
      for_each_pixel(static_cast<const std::uint8_t*>(data), width, bands,
                     [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
                       out.insert(out.end(), {r, g, b, a});
                     });
    }
  };
  if (const auto failure = pull_rows(image.get(), on_row)) {
    return {failure->status, failure->error, {}};
  }
  return result;
}

}  // namespace vorline::prep
