#include "vips_decoder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gif_frame_check.h"
#include "vips_library.h"

namespace vorline::prep {
namespace {

const VipsCalls* V = nullptr;  // set by decode_with_vips before anything else runs

struct GObjectUnref {
  void operator()(gpointer object) const { V->g_object_unref(object); }
};
using Image = std::unique_ptr<VipsImage, GObjectUnref>;
using Source = std::unique_ptr<VipsSource, GObjectUnref>;
using Region = std::unique_ptr<VipsRegion, GObjectUnref>;

DecodeResult failed(ReadStatus status, std::string why) {
  return DecodeResult::failed(status, std::move(why));
}

// The first line of libvips' error buffer, without the name of the part that raised it;
// a picture that ends too soon, whatever the decoder calls it, is "truncated".
std::string vips_reason() {
  std::string text = V->vips_error_buffer();
  V->vips_error_clear();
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
// The source: memory as it is; a file or a pipe read through the input with read(), never
// mapped, so that a decoder that would map a whole file (the PNM reader does) reads it as a
// stream instead, and the file's pages do not count against the process's memory. A file
// seeks; a pipe replays what the direct decoders read of it first.

gint64 read_input(VipsSourceCustom*, void* buffer, gint64 length, void* user) {
  return static_cast<InputSource*>(user)->read(static_cast<std::uint8_t*>(buffer),
                                               static_cast<std::size_t>(length));
}

gint64 seek_input(VipsSourceCustom*, gint64 offset, int whence, void* user) {
  auto* input = static_cast<InputSource*>(user);
  if (!input->regular_file()) {
    return -1;
  }
  return ::lseek(input->descriptor(), offset, whence);
}

Source source_of(InputSource& input) {
  if (input.from_memory()) {
    return Source(V->vips_source_new_from_memory(input.memory().data(), input.memory().size()));
  }
  VipsSourceCustom* custom = V->vips_source_custom_new();
  if (custom == nullptr) {
    return nullptr;
  }
  V->g_signal_connect_data(custom, "read", reinterpret_cast<GCallback>(read_input), &input, nullptr,
                           static_cast<GConnectFlags>(0));
  V->g_signal_connect_data(custom, "seek", reinterpret_cast<GCallback>(seek_input), &input, nullptr,
                           static_cast<GConnectFlags>(0));
  return Source(reinterpret_cast<VipsSource*>(custom));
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

// The picture as 8 or 16-bit sRGB (1 band grey, 2 grey and alpha, 3 colour, 4 colour and
// alpha): through its ICC profile where it has one (and CMYK through a default one), other
// encodings converted.
std::variant<Image, DecodeResult> as_srgb(Image image) {
  VipsImage* out = nullptr;
  if (image->Coding != VIPS_CODING_NONE) {
    if (V->vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
      return failed(ReadStatus::kDamaged, vips_reason());
    }
    image.reset(out);
  }
  const bool has_profile = V->vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME) != 0;
  if (has_profile || image->Type == VIPS_INTERPRETATION_CMYK) {
    // 16 bits out, so that the transform itself adds no banding; a profile that cannot be
    // read is passed over, as browsers do, and the picture taken as sRGB.
    if (V->vips_icc_transform(image.get(), &out, "srgb", "embedded", TRUE, "intent",
                              VIPS_INTENT_RELATIVE, "depth", 16, nullptr) == 0) {
      image.reset(out);
    } else {
      V->vips_error_clear();
    }
  }
  const VipsBandFormat format = image->BandFmt;
  if (format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT) {
    const VipsInterpretation to =
        image->Bands >= 3 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_GREY16;
    if (V->vips_colourspace_issupported(image.get()) &&
        V->vips_colourspace(image.get(), &out, to, nullptr) == 0) {
      image.reset(out);
    } else {
      V->vips_error_clear();
      if (V->vips_cast_ushort(image.get(), &out, nullptr) != 0) {
        return failed(ReadStatus::kDamaged, vips_reason());
      }
      image.reset(out);
    }
  }
  if (image->BandFmt != VIPS_FORMAT_UCHAR && image->BandFmt != VIPS_FORMAT_USHORT) {
    if (V->vips_cast_ushort(image.get(), &out, nullptr) != 0) {
      return failed(ReadStatus::kDamaged, vips_reason());
    }
    image.reset(out);
  }
  if (image->Bands > 4) {
    if (V->vips_extract_band(image.get(), &out, 0, "n", 4, nullptr) != 0) {
      return failed(ReadStatus::kDamaged, vips_reason());
    }
    image.reset(out);
  }
  return image;
}

// Hands the picture's rows to the sink, top to bottom, a strip at a time: a sequential
// decoder keeps only the lines it is working on.
DecodeResult pull_rows(VipsImage* image, RowSink& sink) {
  const Region region(V->vips_region_new(image));
  if (!region) {
    return failed(ReadStatus::kDamaged, vips_reason());
  }
  const int width = image->Xsize;
  const int height = image->Ysize;
  sink.begin({width, height, image->Bands, image->BandFmt == VIPS_FORMAT_USHORT}, {});
  constexpr int kStrip = 16;
  for (int top = 0; top < height; top += kStrip) {
    const VipsRect rect{0, top, width, std::min(kStrip, height - top)};
    if (V->vips_region_prepare(region.get(), &rect) != 0) {
      return failed(ReadStatus::kDamaged, vips_reason());
    }
    for (int y = top; y < top + rect.height; ++y) {
      // The region starts at column 0, so a row starts at its line's first byte.
      const auto line = static_cast<std::size_t>(y - region->valid.top);
      sink.row(region->data + line * static_cast<std::size_t>(region->bpl));
    }
  }
  return DecodeResult::done();
}

// ---------------------------------------------------------------------------------------
// Opening the picture: which decoder, its header, and the size it is decoded at.

// A GIF file is read whole, as it is stored (the GIF decoder wants the whole file anyway),
// at most this much of it.
constexpr std::size_t kMaxWholeFileBytes = std::size_t{256} << 20;

std::variant<std::vector<std::uint8_t>, DecodeResult> whole_source(VipsSource* source) {
  if (V->vips_source_rewind(source) != 0) {
    return failed(ReadStatus::kUnreadable, vips_reason());
  }
  std::vector<std::uint8_t> file;
  std::array<std::uint8_t, 1 << 16> chunk{};
  for (;;) {
    const gint64 n = V->vips_source_read(source, chunk.data(), chunk.size());
    if (n < 0) {
      return failed(ReadStatus::kUnreadable, vips_reason());
    }
    if (n == 0) {
      break;
    }
    if (file.size() + static_cast<std::size_t>(n) > kMaxWholeFileBytes) {
      return failed(ReadStatus::kUnreadable, "larger than 256 MiB");
    }
    file.insert(file.end(), chunk.begin(), chunk.begin() + n);
  }
  if (V->vips_source_rewind(source) != 0) {
    return failed(ReadStatus::kUnreadable, vips_reason());
  }
  return file;
}

constexpr VipsFailOn kFailOn = VIPS_FAIL_ON_WARNING;

constexpr const char* kWholeTooLarge = "a GIF or HEIF picture of more than 100 million pixels";

DecodeResult decode(VipsSource* source, const std::string* path, bool regular, RowSink& sink,
                    std::uint64_t max_pixels) {
  unsigned char* head = nullptr;
  const gint64 sniffed = V->vips_source_sniff_at_most(source, &head, 32);
  if (sniffed <= 0) {
    V->vips_error_clear();
    return failed(ReadStatus::kUnsupported, "the file is empty");
  }
  // A copy: the decoders' own sniffing below may move the source's buffer.
  std::array<unsigned char, 32> head_bytes{};
  const auto head_size = std::min(head_bytes.size(), static_cast<std::size_t>(sniffed));
  std::copy_n(head, head_size, head_bytes.begin());
  Image image;
  const char* loader = V->vips_foreign_find_load_source(source);
  V->vips_error_clear();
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
      return failed(ReadStatus::kUnreadable, kWholeTooLarge);
    }
    if (gif) {
      auto file = whole_source(source);
      if (auto* f = std::get_if<DecodeResult>(&file)) {
        return *f;
      }
      if (check_first_gif_frame(std::get<std::vector<std::uint8_t>>(file)) != GifFrame::kComplete) {
        return failed(ReadStatus::kDamaged, "truncated");
      }
    }
    is_jpeg = std::string_view(loader) == "VipsForeignLoadJpegSource";
    is_webp = std::string_view(loader) == "VipsForeignLoadWebpSource";
    VipsImage* out = V->vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL,
                                                   "fail_on", kFailOn, nullptr);
    if (out == nullptr) {
      return failed(ReadStatus::kDamaged, vips_reason());
    }
    image.reset(out);
  } else if (const char* format = whole_picture_format(head_bytes.data(), head_size)) {
    if (path == nullptr || !regular) {
      return failed(ReadStatus::kUnsupported,
                    std::string(format) + " is read from a file, not from a pipe");
    }
    VipsImage* out = nullptr;
    if (V->vips_magickload((std::string(format) + ":" + *path).c_str(), &out, "fail_on", kFailOn,
                           nullptr) != 0) {
      return failed(ReadStatus::kDamaged, vips_reason());
    }
    image.reset(out);
    if (static_cast<std::uint64_t>(image->Xsize) * static_cast<std::uint64_t>(image->Ysize) >
        kMaxWholePixels) {
      return failed(ReadStatus::kUnreadable,
                    "a BMP or TGA picture of more than 100 million pixels");
    }
  } else if (has_known_signature(head_bytes.data(), head_size)) {
    // The signature of a format that is read, but the decoder does not take the file: its
    // header is cut off or broken (a TIFF cut before its directory, say).
    return failed(ReadStatus::kDamaged, "truncated or broken header");
  } else {
    return failed(ReadStatus::kUnsupported, kUnsupportedMessage);
  }

  const int orientation = V->vips_image_get_orientation(image.get());
  const Size stored{image->Xsize, image->Ysize};
  if (stored.width <= 0 || stored.height <= 0) {
    return failed(ReadStatus::kDamaged, "no pixels");
  }
  if (decoded_whole &&
      static_cast<std::uint64_t>(stored.width) * static_cast<std::uint64_t>(stored.height) >
          std::min(max_pixels, kMaxWholePixels)) {
    return failed(ReadStatus::kUnreadable, kWholeTooLarge);
  }
  if (auto refusal = refuse_by_size(stored, max_pixels)) {
    return *refusal;
  }
  const std::optional<Size> final = sink.final_size(stored, orientation);
  if (is_webp && final) {
    // WebP has no rows to stream: it is decoded whole, but at the scale asked for.
    const double scale = std::max(kDecodedPerFinalPixel * final->width / double(stored.width),
                                  kDecodedPerFinalPixel * final->height / double(stored.height));
    if (scale < 1.0) {
      image.reset();
      VipsImage* out = nullptr;
      if (V->vips_webpload_source(source, &out, "scale", scale, "access", VIPS_ACCESS_SEQUENTIAL,
                                  "fail_on", kFailOn, nullptr) != 0) {
        return failed(ReadStatus::kDamaged, vips_reason());
      }
      image.reset(out);
    }
  }
  if (is_jpeg && final) {
    if (const int shrink = jpeg_shrink(stored, *final); shrink > 1) {
      image.reset();
      VipsImage* out = nullptr;
      if (V->vips_jpegload_source(source, &out, "shrink", shrink, "access", VIPS_ACCESS_SEQUENTIAL,
                                  "fail_on", kFailOn, nullptr) != 0) {
        return failed(ReadStatus::kDamaged, vips_reason());
      }
      image.reset(out);
    }
  }
  auto srgb = as_srgb(std::move(image));
  if (auto* f = std::get_if<DecodeResult>(&srgb)) {
    return *f;
  }
  return pull_rows(std::get<Image>(srgb).get(), sink);
}

}  // namespace

DecodeResult decode_with_vips(InputSource& input, const std::string* path, RowSink& sink,
                              std::uint64_t max_pixels) {
  std::string why;
  V = vips_calls(why);
  if (V == nullptr) {
    return failed(ReadStatus::kUnreadable, "the picture decoders (libvips) did not start: " + why);
  }
  if (!input.rewind()) {
    return failed(ReadStatus::kUnreadable, "cannot read the picture again from its start");
  }
  const Source source = source_of(input);
  if (!source) {
    return failed(ReadStatus::kUnreadable, vips_reason());
  }
  return decode(source.get(), path, input.regular_file(), sink, max_pixels);
}

}  // namespace vorline::prep
