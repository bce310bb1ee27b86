// measure_ink [FONT [PIXELS]]: prints, as C++ source, the ink coverage of each printable
// ASCII character, as the table the scorer keeps: the glyph's anti-aliased coverage summed over its
// bitmap, divided by the area of one character cell (the font's advance times its line height). The
// defaults are Debian's DejaVu Sans Mono (fonts-dejavu-core) and a 64-pixel em, large enough that
// the anti-aliasing at the edges no longer changes the third decimal.
//
// measure_ink --glyphs [FONT]: prints, as C++ source, every printable character drawn in its
// cell at the size where the cell is 10 pixels wide, as the scorer renders text with
// (tools/textart_score/glyph_masks.cpp).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr unsigned kDefaultPixels = 64;
constexpr int kFirst = 32;
constexpr int kLast = 126;

int fail(const std::string& message) {
  std::fprintf(stderr, "measure_ink: %s\n", message.c_str());
  return 1;
}

// FreeType's 26.6 fixed point: 64 units a pixel.
double from_26_6(long value) { return static_cast<double>(value) / 64.0; }

}  // namespace

// The smallest em at which the advance is `width` pixels or more.
unsigned em_for_advance(FT_Face face, long width) {
  for (unsigned em = 4; em < 200; ++em) {
    if (FT_Set_Pixel_Sizes(face, 0, em) == 0 &&
        FT_Load_Char(face, 'M', FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0 &&
        face->glyph->advance.x >= width * 64) {
      return em;
    }
  }
  return 0;
}

int print_glyphs(FT_Face face, const std::string& font) {
  constexpr long kCellWidth = 10;
  const unsigned em = em_for_advance(face, kCellWidth);
  if (em == 0) {
    return fail("no size gives a 10-pixel advance");
  }
  const long ascender = (face->size->metrics.ascender + 32) / 64;
  const long height = ascender - (face->size->metrics.descender - 32) / 64;
  std::printf(
      "// Made by tools/measure_ink (measure_ink --glyphs > glyph_masks.cpp): every printable\n");
  std::printf("// ASCII character in %s at a %u-pixel em, drawn by FreeType in its cell of\n",
              face->family_name, em);
  std::printf(
      "// %ld x %ld pixels, the baseline %ld pixels down; each row as hex coverage 0 ... ff.\n",
      kCellWidth, height, ascender);
  std::printf("// Font file: %s\n\n", font.c_str());
  std::printf("#include \"glyph_masks.h\"\n\nnamespace vorline::textart {\n\n");
  std::printf("const int kGlyphWidth = %ld;\nconst int kGlyphHeight = %ld;\n\n", kCellWidth,
              height);
  std::printf("const char* const kGlyphRows[] = {\n");
  for (int c = kFirst; c <= kLast; ++c) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
      return fail("cannot draw character " + std::to_string(c));
    }
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    std::printf("    // '%s%c'\n", (c == '\'' || c == '\\') ? "\\" : "", static_cast<char>(c));
    for (long y = 0; y < height; ++y) {
      std::printf("    \"");
      for (long x = 0; x < kCellWidth; ++x) {
        const long bx = x - glyph->bitmap_left;
        const long by = y - (ascender - glyph->bitmap_top);
        unsigned value = 0;
        if (bx >= 0 && by >= 0 && bx < static_cast<long>(bitmap.width) &&
            by < static_cast<long>(bitmap.rows)) {
          value = bitmap.buffer[by * bitmap.pitch + bx];
        }
        std::printf("%02x", value);
      }
      std::printf("\",\n");
    }
  }
  std::printf("};\n\n}  // namespace vorline::textart\n");
  return 0;
}

int main(int argc, char* argv[]) {
  const bool glyphs = argc > 1 && std::string(argv[1]) == "--glyphs";
  if (glyphs) {
    --argc;
    ++argv;
  }
  const std::string font = argc > 1 ? argv[1] : kDefaultFont;
  const unsigned pixels =
      argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : kDefaultPixels;
  if (argc > 3 || pixels < 8 || pixels > 1024) {
    return fail("usage: measure_ink [FONT [PIXELS 8...1024]] | measure_ink --glyphs [FONT]");
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    return fail("cannot start FreeType");
  }
  if (FT_New_Face(library, font.c_str(), 0, &face) != 0) {
    return fail("cannot open the font '" + font + "'");
  }
  if (!FT_IS_FIXED_WIDTH(face)) {
    return fail("'" + font + "' is not a monospace font");
  }
  if (glyphs) {
    const int status = print_glyphs(face, font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return status;
  }
  if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
    return fail("cannot set the size");
  }
  const double line_height =
      from_26_6(face->size->metrics.ascender) - from_26_6(face->size->metrics.descender);

  std::printf(
      "// Made by tools/measure_ink (build/tools/measure_ink/measure_ink > "
      "converter/ink_coverage.cpp):\n");
  std::printf("// the share of a character cell that each printable ASCII character inks, in\n");
  std::printf("// %s at a %u-pixel em, the cell being the advance times ascender - descender.\n",
              face->family_name, pixels);
  std::printf("// Font file: %s\n\n", font.c_str());
  std::printf("#include \"converter/ink_coverage.h\"\n\n");
  std::printf("namespace vorline::converter {\n\n");
  std::printf("const std::array<double, kPrintableCount> kInkCoverage = {\n");
  for (int c = kFirst; c <= kLast; ++c) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
      return fail("cannot draw character " + std::to_string(c));
    }
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    double ink = 0.0;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
      for (unsigned x = 0; x < bitmap.width; ++x) {
        ink += row[x] / 255.0;
      }
    }
    const double cell = from_26_6(glyph->advance.x) * line_height;
    std::printf("    %.5f,  // '%s%c'\n", ink / cell, (c == '\'' || c == '\\') ? "\\" : "",
                static_cast<char>(c));
  }
  std::printf("};\n\n}  // namespace vorline::converter\n");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
