#include "terminal/presenters/block_presenter.h"

#include <algorithm>
#include <cstring>

#include "terminal/colour/colour_indices.h"
#include "terminal/colour/srgb.h"
#include "terminal/encoders/ansi_writer.h"
#include "terminal/geometry/cell_pixel.h"
#include "terminal/geometry/outline.h"

namespace vorline::terminal {
namespace {

using Colour = BlockPresenter::Colour;

constexpr int kW = kit::kScreenWidth;
constexpr int kH = kit::kScreenHeight;
// A window claiming more than this is drawn in a part of this size in its middle; it keeps
// the buffers and the cost of a redraw (some 25 ms at this size) within reason.
constexpr int kMaxCols = 1000;
constexpr int kMaxRows = 500;
constexpr Colour kBlack = 0x000000;
// SGR state not known (the terminal's default colours, or whatever came before us).
constexpr Colour kUnknown = 0xFFFFFFFFu;

// ---- Colour in linear light -------------------------------------------------------------
// Averaging is done on light, not on sRGB codes: a fine black and white pattern shrinks to
// the grey it looks like from afar instead of a darker one.

struct LinearToSrgb {
  std::uint8_t operator()(float l) const {
    const float i = std::clamp(l * kLinearSteps + 0.5f, 0.0f, static_cast<float>(kLinearSteps));
    return kSrgbCodeOfLinear[static_cast<std::size_t>(i)];
  }
};

// ---- Output ---------------------------------------------------------------------------
// The sequences are spelled by ansi_writer.h.

// The terminal's drawing state as far as this draw has set it.
struct Pen {
  ColourDepth depth = ColourDepth::kDirect;
  // The Linux console at 16 colours: backgrounds 0..7 only, and a bright foreground (9N)
  // sets bold, which stays until 22 for the foregrounds 30..37 after it.
  bool console = false;
  // Every cell an upper half block or a space (a terminal whose other block glyphs leave
  // part of the cell in the background colour).
  bool upper_halves_only = false;
  Colour fg = kUnknown;
  Colour bg = kUnknown;
  ansi::Cursor cursor;
};

// Bytes of an SGR that sets the colours that differ from the pen (0 when none does).
// On the console, a normal foreground after a bright (or unknown) one needs bold off first.
bool needs_bold_off(const Pen& pen, Colour fg) {
  return pen.console && fg < 8 && (pen.fg == kUnknown || pen.fg >= 8);
}

int sgr_cost(const Pen& pen, Colour fg, Colour bg) {
  const bool set_fg = fg != kUnknown && fg != pen.fg;
  const bool set_bg = bg != kUnknown && bg != pen.bg;
  if (!set_fg && !set_bg) {
    return 0;
  }
  return 3 +
         (set_fg ? ansi::colour_param_length(pen.depth, ansi::kForeground, fg) +
                       (needs_bold_off(pen, fg) ? 3 : 0)
                 : 0) +
         (set_bg ? ansi::colour_param_length(pen.depth, ansi::kBackground, bg) : 0) +
         (set_fg && set_bg ? 1 : 0);
}

const char kUpperHalf[] = "\xE2\x96\x80";  // U+2580
const char kLowerHalf[] = "\xE2\x96\x84";  // U+2584
const char kFullBlock[] = "\xE2\x96\x88";  // U+2588

// One cell with `top` over `bottom`, in whichever of the equivalent spellings costs the
// fewest bytes given the colours already set: a cell of one colour is a space on that
// background or a full block in that foreground; two colours are an upper half block, or a
// lower half block with the roles swapped.
void put_cell(std::string& out, Pen& pen, Colour top, Colour bottom) {
  struct Way {
    const char* glyph;
    int glyph_len;
    Colour fg;
    Colour bg;
  };
  Way ways[2];
  if (top == bottom) {
    ways[0] = {" ", 1, kUnknown, top};
    ways[1] = {kFullBlock, 3, top, kUnknown};
  } else {
    ways[0] = {kUpperHalf, 3, top, bottom};
    ways[1] = {kLowerHalf, 3, bottom, top};
  }
  // The console shows backgrounds 0..7 only; the cells reach here with at most one
  // colour of 8..15, which then is the foreground.
  const auto shows = [&](const Way& w) { return !pen.console || w.bg == kUnknown || w.bg < 8; };
  const Way* best = shows(ways[0]) ? &ways[0] : &ways[1];
  if (!pen.upper_halves_only && shows(ways[1]) &&
      sgr_cost(pen, ways[1].fg, ways[1].bg) + ways[1].glyph_len <
          sgr_cost(pen, best->fg, best->bg) + best->glyph_len) {
    best = &ways[1];
  }
  char buf[64];  // CSI, two colours of at most 17 bytes, the glyph
  char* p = buf;
  const bool set_fg = best->fg != kUnknown && best->fg != pen.fg;
  const bool set_bg = best->bg != kUnknown && best->bg != pen.bg;
  if (set_fg || set_bg) {
    *p++ = '\x1b';
    *p++ = '[';
    if (set_fg) {
      if (needs_bold_off(pen, best->fg)) {
        *p++ = '2';
        *p++ = '2';
        *p++ = ';';
      }
      p = ansi::put_colour_param(p, pen.depth, ansi::kForeground, best->fg);
      pen.fg = best->fg;
    }
    if (set_bg) {
      if (set_fg) {
        *p++ = ';';
      }
      p = ansi::put_colour_param(p, pen.depth, ansi::kBackground, best->bg);
      pen.bg = best->bg;
    }
    *p++ = 'm';
  }
  for (int i = 0; i < best->glyph_len; ++i) {
    *p++ = best->glyph[i];
  }
  out.append(buf, static_cast<std::size_t>(p - buf));
}

// One cell of one colour as a space on that background: the only spelling without bytes
// above 0x7f. The console's bright backgrounds show as their normal ones (40-47).
void put_space(std::string& out, Pen& pen, Colour colour) {
  if (pen.console && colour >= 8 && colour < 16) {
    colour -= 8;
  }
  if (colour != pen.bg) {
    char buf[32];
    char* p = buf;
    *p++ = '\x1b';
    *p++ = '[';
    p = ansi::put_colour_param(p, pen.depth, ansi::kBackground, colour);
    *p++ = 'm';
    out.append(buf, static_cast<std::size_t>(p - buf));
    pen.bg = colour;
  }
  out.push_back(' ');
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------------------

BlockPresenter::BlockPresenter(const CellGeometry& geometry, ColourDepth depth,
                               bool eight_backgrounds, bool half_blocks, bool upper_halves_only)
    : depth_(depth),
      eight_backgrounds_(eight_backgrounds),
      sub_rows_(half_blocks ? 2 : 1),
      upper_halves_only_(upper_halves_only),
      black_(depth == ColourDepth::k256 ? static_cast<Colour>(nearest_256(kBlack)) : kBlack) {
  resize(geometry);
}

BlockPresenter::AxisMap BlockPresenter::make_axis(int source_size, int size) {
  AxisMap m;
  if (size <= 0) {
    return m;
  }
  const double step = static_cast<double>(source_size) / size;  // source pixels per output
  m.first_tap.reserve(static_cast<std::size_t>(size) + 1);
  m.nearest.resize(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    m.first_tap.push_back(static_cast<int>(m.taps.size()));
    // Output i covers [lo, hi) in source pixels; each source pixel counts by its overlap.
    const double lo = i * step;
    const double hi = (i + 1) * step;
    for (int s = static_cast<int>(lo); s < source_size && s < hi; ++s) {
      const double overlap = std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s));
      if (overlap > 1e-9) {
        m.taps.push_back({s, static_cast<float>(overlap / step)});
      }
    }
    m.nearest[static_cast<std::size_t>(i)] =
        std::min(source_size - 1, static_cast<int>((i + 0.5) * step));
  }
  m.first_tap.push_back(static_cast<int>(m.taps.size()));

  // The outputs whose centre falls on each source pixel. When shrinking, a pixel may own no
  // output centre; it then gets the one output its own centre falls in, so that a line one
  // pixel wide still shows as one sub-pixel.
  m.first_output.assign(static_cast<std::size_t>(source_size), -1);
  m.last_output.assign(static_cast<std::size_t>(source_size), -1);
  for (int i = 0; i < size; ++i) {
    const auto s = static_cast<std::size_t>(m.nearest[static_cast<std::size_t>(i)]);
    if (m.first_output[s] < 0) {
      m.first_output[s] = i;
    }
    m.last_output[s] = i;
  }
  for (int s = 0; s < source_size; ++s) {
    const auto su = static_cast<std::size_t>(s);
    if (m.first_output[su] < 0) {
      const int i = std::min(size - 1, static_cast<int>((s + 0.5) / step));
      m.first_output[su] = i;
      m.last_output[su] = i;
    }
  }
  return m;
}

void BlockPresenter::resize(const CellGeometry& geometry) {
  geometry_ = geometry;
  geometry_.cols = std::clamp(geometry.cols, 0, kMaxCols);
  geometry_.rows = std::clamp(geometry.rows, 0, kMaxRows);
  origin_col_ = std::max(0, (geometry.cols - geometry_.cols) / 2);
  origin_row_ = std::max(0, (geometry.rows - geometry_.rows) / 2);
  window_cols_ = std::max(geometry.cols, 0);
  if (sub_rows_ == 2) {
    fit_ = fit_half_blocks(geometry_);
  } else {
    const CellShape cell = cell_shape(geometry_);
    fit_ = fit_centred(geometry_.cols, geometry_.rows, cell.w, cell.h, kit::kScreenAspect);
  }
  x_map_ = make_axis(kW, fit_.width);
  y_map_ = make_axis(kH, fit_.height);
  scaled_valid_ = false;
  scaled_.assign(static_cast<std::size_t>(fit_.width) * static_cast<std::size_t>(fit_.height), 0);
  // The vertical pass needs at once only the screen rows one output row covers, and the
  // rows it needs move down with it, so the horizontal pass is kept for that many rows only.
  int most_taps = 1;
  for (std::size_t j = 0; j + 1 < y_map_.first_tap.size(); ++j) {
    most_taps = std::max(most_taps, y_map_.first_tap[j + 1] - y_map_.first_tap[j]);
  }
  row_pass_.assign(static_cast<std::size_t>(most_taps) * static_cast<std::size_t>(fit_.width) * 3,
                   0.0f);
  row_pass_source_.assign(static_cast<std::size_t>(most_taps), -1);
  column_sums_.assign(static_cast<std::size_t>(fit_.width) * 3, 0.0f);
  canvas_.assign(static_cast<std::size_t>(geometry_.cols) * static_cast<std::size_t>(sub_rows_) *
                     static_cast<std::size_t>(geometry_.rows),
                 black_);
  shown_.clear();
}

// ---- Picture ----------------------------------------------------------------------------

// Area averaging in linear light, one axis after the other. Photos keep their tones and
// test cards lose their fine lines to an even grey rather than to moire, which nearest
// sampling gives at these scales; when enlarging, a pixel shared by two sub-pixels blends
// only on that one sub-pixel.
void BlockPresenter::scale_picture() {
  const int w = fit_.width;
  const int h = fit_.height;
  const auto& lin6 = kLinearOf6Bit;
  std::array<float, 256 * 3> lin{};
  const kit::Palette& pal = scaled_palette_;
  for (std::size_t i = 0; i < 256; ++i) {
    lin[3 * i] = lin6[pal[i].r & 63];
    lin[3 * i + 1] = lin6[pal[i].g & 63];
    lin[3 * i + 2] = lin6[pal[i].b & 63];
  }
  const auto& pixels = scaled_pixels_;

  // The horizontal pass of screen row y, in the slot of row_pass_ kept for it.
  std::fill(row_pass_source_.begin(), row_pass_source_.end(), -1);
  const std::size_t slots = row_pass_source_.size();
  const auto horizontal = [&](int y) -> const float* {
    const std::size_t slot = static_cast<std::size_t>(y) % slots;
    float* dst = row_pass_.data() + slot * static_cast<std::size_t>(w) * 3;
    if (row_pass_source_[slot] == y) {
      return dst;
    }
    row_pass_source_[slot] = y;
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * kW;
    for (int i = 0; i < w; ++i) {
      float r = 0, g = 0, b = 0;
      const auto ui = static_cast<std::size_t>(i);
      for (int t = x_map_.first_tap[ui]; t < x_map_.first_tap[ui + 1]; ++t) {
        const auto& tap = x_map_.taps[static_cast<std::size_t>(t)];
        const float* c = &lin[3 * static_cast<std::size_t>(src[tap.src])];
        r += tap.weight * c[0];
        g += tap.weight * c[1];
        b += tap.weight * c[2];
      }
      dst[3 * ui] = r;
      dst[3 * ui + 1] = g;
      dst[3 * ui + 2] = b;
    }
    return dst;
  };

  const LinearToSrgb encode;
  const auto row_len = static_cast<std::size_t>(w) * 3;
  for (int j = 0; j < h; ++j) {
    std::fill(column_sums_.begin(), column_sums_.end(), 0.0f);
    const auto uj = static_cast<std::size_t>(j);
    for (int t = y_map_.first_tap[uj]; t < y_map_.first_tap[uj + 1]; ++t) {
      const auto& tap = y_map_.taps[static_cast<std::size_t>(t)];
      const float* src = horizontal(tap.src);
      for (std::size_t k = 0; k < row_len; ++k) {
        column_sums_[k] += tap.weight * src[k];
      }
    }
    Colour* dst = scaled_.data() + uj * static_cast<std::size_t>(w);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w); ++i) {
      dst[i] = static_cast<Colour>(encode(column_sums_[3 * i])) << 16 |
               static_cast<Colour>(encode(column_sums_[3 * i + 1])) << 8 |
               static_cast<Colour>(encode(column_sums_[3 * i + 2]));
    }
  }
}

// The outline as a frame of its own at its scaled place, each edge as thick as one screen
// pixel shows but at least one sub-pixel, so that it never thins away. Each sub-pixel of it
// takes the outline's colour (../geometry/outline.h) over what the picture shows there.
void BlockPresenter::draw_outline(const kit::Outline& outline) {
  struct {
    int min_x, max_x, min_y, max_y;
    std::uint8_t color;
  } const o{outline.rect.x, outline.rect.last_x(), outline.rect.y, outline.rect.last_y(),
            outline.color};
  if (o.min_x > o.max_x || o.min_y > o.max_y) {
    return;
  }
  if (o.max_x < 0 || o.min_x >= kW || o.max_y < 0 || o.min_y >= kH) {
    return;
  }
  const int cx0 = std::max<int>(o.min_x, 0);
  const int cx1 = std::min<int>(o.max_x, kW - 1);
  const int cy0 = std::max<int>(o.min_y, 0);
  const int cy1 = std::min<int>(o.max_y, kH - 1);
  auto xs = [&](int s, bool first) {
    return first ? x_map_.first_output[static_cast<std::size_t>(s)]
                 : x_map_.last_output[static_cast<std::size_t>(s)];
  };
  auto ys = [&](int s, bool first) {
    return first ? y_map_.first_output[static_cast<std::size_t>(s)]
                 : y_map_.last_output[static_cast<std::size_t>(s)];
  };
  const int x0 = xs(cx0, true);
  const int x1 = xs(cx1, false);
  const int y0 = ys(cy0, true);
  const int y1 = ys(cy1, false);
  // An edge off the screen is not drawn; the rest of the outline is, as on the screen.
  const bool top = o.min_y >= 0;
  const bool bottom = o.max_y < kH;
  const bool left = o.min_x >= 0;
  const bool right = o.max_x < kW;
  const int top_end = top ? ys(o.min_y, false) : y0 - 1;
  const int bottom_start = bottom ? ys(o.max_y, true) : y1 + 1;
  const int left_end = left ? xs(o.min_x, false) : x0 - 1;
  const int right_start = right ? xs(o.max_x, true) : x1 + 1;

  // What the outline stands out from: the colour the sub-pixel shows without it, except at
  // 16 colours, where that is one colour of a dithered mix; there the colour the mix stands
  // for.
  const auto cols = static_cast<std::size_t>(geometry_.cols);
  auto paint = [&](int j, int i) {
    Colour& c =
        canvas_[static_cast<std::size_t>(fit_.y + j) * cols + static_cast<std::size_t>(fit_.x + i)];
    switch (depth_) {
      case ColourDepth::kDirect:
        c = outline_colour(c);
        break;
      case ColourDepth::k256:
        c = static_cast<Colour>(outline_index(256, indexed_rgb(static_cast<int>(c))));
        break;
      case ColourDepth::k16:
        c = static_cast<Colour>(outline_index(
            16, before_dither_[static_cast<std::size_t>(j) * static_cast<std::size_t>(fit_.width) +
                               static_cast<std::size_t>(i)]));
        break;
    }
  };
  for (int j = y0; j <= y1; ++j) {
    if (j <= top_end || j >= bottom_start) {
      for (int i = x0; i <= x1; ++i) {
        paint(j, i);
      }
      continue;
    }
    for (int i = x0; i <= left_end; ++i) {
      paint(j, i);
    }
    for (int i = std::max(right_start, left_end + 1); i <= x1; ++i) {
      paint(j, i);
    }
  }
}

// At 256 and 16 colours the scaled picture becomes palette indices, once for each picture.
void BlockPresenter::to_palette_indices() {
  if (depth_ == ColourDepth::kDirect) {
    return;
  }
  const auto w = static_cast<std::size_t>(fit_.width);
  if (depth_ == ColourDepth::k16) {
    before_dither_ = scaled_;
  }
  for (std::size_t j = 0; j < static_cast<std::size_t>(fit_.height); ++j) {
    Colour* row = scaled_.data() + j * w;
    for (std::size_t i = 0; i < w; ++i) {
      row[i] = static_cast<Colour>(
          depth_ == ColourDepth::k256
              ? nearest_256(row[i])
              : dither_.index_at(row[i], static_cast<int>(i), static_cast<int>(j)));
    }
  }
}

// With backgrounds 0..7 only, a cell can show at most one of the bright colours 8..15 (as
// its foreground). Where both halves are different bright colours, the one whose normal
// counterpart (the index less 8) is nearer to it in lightness becomes that counterpart:
// dark grey becomes black, or white light grey.
void BlockPresenter::keep_one_bright_per_cell() {
  static const std::array<double, 16> lightness_of = [] {
    std::array<double, 16> l{};
    for (std::size_t i = 0; i < 16; ++i) {
      l[i] = lightness(indexed_rgb(static_cast<int>(i)));
    }
    return l;
  }();
  const auto cols = static_cast<std::size_t>(geometry_.cols);
  for (std::size_t r = 0; r < static_cast<std::size_t>(geometry_.rows); ++r) {
    Colour* top = canvas_.data() + 2 * r * cols;
    Colour* bottom = top + cols;
    for (std::size_t c = 0; c < cols; ++c) {
      if (top[c] < 8 || bottom[c] < 8 || top[c] == bottom[c]) {
        continue;
      }
      const auto loss = [&](Colour i) { return lightness_of[i] - lightness_of[i - 8]; };
      Colour& dim = loss(top[c]) < loss(bottom[c]) ? top[c] : bottom[c];
      dim -= 8;
    }
  }
}

int BlockPresenter::picture_rows() const {
  const kit::Rect cells = sub_rows_ == 2 ? cells_of_half_blocks(fit_) : fit_;
  return origin_row_ + cells.y + cells.height;
}

void BlockPresenter::draw(const kit::Screen& screen, std::string& out) {
  if (geometry_.cols <= 0 || geometry_.rows <= 0) {
    return;
  }

  // The base picture: the screen with the outlines' exclusive-or undone.
  remove_outlines(screen, base_);

  if (fit_.width > 0 && fit_.height > 0) {
    if (!scaled_valid_ || screen.palette() != scaled_palette_ || base_ != scaled_pixels_) {
      scaled_pixels_ = base_;
      scaled_palette_ = screen.palette();
      scale_picture();
      to_palette_indices();
      scaled_valid_ = true;
    }
    const auto cols = static_cast<std::size_t>(geometry_.cols);
    const auto w = static_cast<std::size_t>(fit_.width);
    for (int j = 0; j < fit_.height; ++j) {
      std::copy_n(scaled_.data() + static_cast<std::size_t>(j) * w, w,
                  canvas_.data() + static_cast<std::size_t>(fit_.y + j) * cols +
                      static_cast<std::size_t>(fit_.x));
    }
    for (const kit::Outline& o : screen.outlines()) {
      draw_outline(o);
    }
  }
  if (eight_backgrounds_ && depth_ == ColourDepth::k16 && sub_rows_ == 2) {
    keep_one_bright_per_cell();
  }
  emit_changes(out);
}

// ---- Sending ----------------------------------------------------------------------------

void BlockPresenter::emit_changes(std::string& out) {
  const int cols = geometry_.cols;
  const int rows = geometry_.rows;
  const auto ucols = static_cast<std::size_t>(cols);
  const bool repaint = shown_.size() != canvas_.size();
  const std::size_t start = out.size();
  Pen pen;
  pen.depth = depth_;
  pen.console = eight_backgrounds_ && depth_ == ColourDepth::k16;
  pen.upper_halves_only = upper_halves_only_;
  if (repaint) {
    // Whatever the window showed (another size, text) goes; every cell is then drawn.
    out.append("\x1b[0m\x1b[2J");
  }
  const auto per_row = static_cast<std::size_t>(sub_rows_) * ucols;
  const std::size_t below = sub_rows_ == 2 ? ucols : 0;  // the bottom sub-pixel, or the top
  for (int r = 0; r < rows; ++r) {
    const Colour* top = canvas_.data() + static_cast<std::size_t>(r) * per_row;
    const Colour* bottom = top + below;
    const Colour* old_top =
        repaint ? nullptr : shown_.data() + static_cast<std::size_t>(r) * per_row;
    const Colour* old_bottom = repaint ? nullptr : old_top + below;
    for (int c = 0; c < cols; ++c) {
      const auto uc = static_cast<std::size_t>(c);
      if (!repaint && top[uc] == old_top[uc] && bottom[uc] == old_bottom[uc]) {
        continue;
      }
      const int col = origin_col_ + c;
      // Forward on the same row where that is shorter than a position.
      ansi::move_cursor(out, pen.cursor, origin_row_ + r, col, ansi::kForward);
      if (sub_rows_ == 2) {
        put_cell(out, pen, top[uc], bottom[uc]);
      } else {
        put_space(out, pen, top[uc]);
      }
      // At the last column the cursor waits to wrap; where it then is, is not relied on.
      if (col + 1 < window_cols_) {
        pen.cursor.col = col + 1;
      } else {
        pen.cursor.forget();
      }
    }
  }
  if (out.size() != start) {
    out.append("\x1b[0m");
  }
  shown_ = canvas_;
}

void BlockPresenter::leave(std::string& out) {
  out.append("\x1b[0m");
  shown_.clear();
}

std::optional<kit::ScreenPixel> BlockPresenter::screen_pixel(int col, int row) const {
  return block_cell_pixel(fit_, sub_rows_, col, row);
}

}  // namespace vorline::terminal
