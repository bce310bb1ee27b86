#include "terminal/presenters/kitty_presenter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "terminal/encoders/base64.h"
#include "terminal/encoders/indexed_png.h"
#include "terminal/encoders/repeated_row_deflate.h"
#include "terminal/geometry/cell_pixel.h"
#include "terminal/geometry/outline.h"

namespace vorline::terminal {
namespace {

void append_number(int v, std::string& out) { out += std::to_string(v); }

using kit::Rect;

constexpr Rect kWholeScreen{0, 0, kit::kScreenWidth, kit::kScreenHeight};

// The outline's rectangle and its inside, as far as they are on the screen.
Rect ring_box(const kit::Outline& o) { return intersect(o.rect, kWholeScreen); }
Rect inside_box(const kit::Outline& o) {
  const Rect inside{o.rect.x + 1, o.rect.y + 1, o.rect.width - 2, o.rect.height - 2};
  return intersect(inside, kWholeScreen);
}

// Finds the base picture under the outlines and checks that the layered images show the
// screen exactly: every pixel of an outline's rectangle outside its inside is the base
// xor the colour, every other pixel the base.
bool split_outlines(const kit::Screen& screen, std::uint8_t* base, std::uint8_t* shown) {
  const auto pixels = screen.pixels();
  const auto& outlines = screen.outlines();
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    for (std::size_t j = i + 1; j < outlines.size(); ++j) {
      if (overlap(ring_box(outlines[i]), ring_box(outlines[j]))) {
        return false;
      }
    }
  }
  remove_outlines(screen, std::span(base, pixels.size()));

  const std::size_t count = pixels.size();
  std::copy(base, base + count, shown);
  for (const kit::Outline& o : outlines) {
    const Rect ring = ring_box(o);
    const Rect inside = inside_box(o);
    for (int y = ring.y; y <= ring.last_y() && !ring.empty(); ++y) {
      for (int x = ring.x; x <= ring.last_x(); ++x) {
        if (inside.contains(x, y)) {
          continue;
        }
        auto& p = shown[static_cast<std::size_t>(y * kit::kScreenWidth + x)];
        p = static_cast<std::uint8_t>(p ^ o.color);
      }
    }
  }
  return std::equal(shown, shown + count, pixels.begin());
}

}  // namespace

KittyPresenter::Layout KittyPresenter::layout_for(const CellGeometry& g) {
  return pixel_layout(g, {});
}

int KittyPresenter::picture_rows() const { return layout_.rows_reached(geometry_); }

void KittyPresenter::resize(const CellGeometry& geometry) {
  cursor_.forget();  // the terminal may have moved it
  if (geometry == geometry_) {
    return;
  }
  geometry_ = geometry;
  layout_ = layout_for(geometry);
  sent_ = false;
}

std::array<std::uint8_t, 256 * 3> KittyPresenter::png_palette(const kit::Palette& palette,
                                                              bool outline) {
  std::array<std::uint8_t, 256> entry{};
  for (std::size_t i = 0; i < 256; ++i) {
    entry[i] = static_cast<std::uint8_t>(i);
  }
  if (outline) {
    entry = outline_indices(palette);
  }
  std::array<std::uint8_t, 256 * 3> rgb;
  for (std::size_t i = 0; i < 256; ++i) {
    const kit::Rgb6 c = palette[entry[i]];
    rgb[3 * i] = kit::widen6(c.r);
    rgb[3 * i + 1] = kit::widen6(c.g);
    rgb[3 * i + 2] = kit::widen6(c.b);
  }
  return rgb;
}

void KittyPresenter::send_picture(const Pixels& base, const kit::Palette& palette,
                                  std::string& out) {
  // The restore deletes the image from its first command on.
  live_images_.push_back(kBaseImage);
  Transmission transmission(kBaseImage, out);
  png_.clear();
  append_indexed_png_head(layout_.width, layout_.height, png_palette(palette, false), png_);
  transmission.add(png_);

  const PixelScale& scale = layout_.scale;
  const int sx = scale.sx;
  // Each row of the enlarged picture comes as often as its height says (the tallest is the
  // mean rounded up); the encoder need only see each once.
  const int tallest = (scale.down + scale.per - 1) / scale.per;
  const std::size_t row_bytes = indexed_png_row_bytes(layout_.width);
  const bool repeat_rows = tallest > 1 && row_bytes <= 32768;
  packed_.clear();
  std::size_t sent = 0;  // bytes of packed_ in the image data chunks so far
  // The compressed data goes as it is made, a chunk of image data at a time, and the
  // commands with it: the terminal reads the picture while the rest is compressed.
  const auto send_packed = [&] {
    png_.clear();
    append_png_image_data(std::span(packed_).subspan(sent), png_);
    sent = packed_.size();
    transmission.add(png_);
    send_part(out);
  };
  constexpr std::size_t kPiece = 8192;
  RepeatedRowDeflate deflater(row_bytes, repeat_rows ? tallest : 1, packed_);
  const PngFilter filter = choose_png_filter(base, kit::kScreenWidth, kit::kScreenHeight, sx);
  row_.resize(row_bytes);
  enlarged_.resize(row_bytes - 1);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    std::uint8_t* p = enlarged_.data();
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      const std::uint8_t index = base[static_cast<std::size_t>(y * kit::kScreenWidth + x)];
      for (int k = 0; k < sx; ++k) {
        *p++ = index;
      }
    }
    filter_png_row(filter, enlarged_, row_.data());
    if (repeat_rows) {
      deflater.add_row(row_, scale.row_height(y));
    } else {
      for (int k = 0; k < scale.row_height(y); ++k) {
        deflater.add_row(row_);
      }
    }
    if (packed_.size() - sent >= kPiece) {
      send_packed();
    }
  }
  deflater.finish();
  send_packed();
  png_.clear();
  append_png_end(png_);
  transmission.add(png_);
  transmission.finish();
}

void KittyPresenter::transmit(int id, const kit::Palette& palette, bool outline, std::string& out) {
  live_images_.push_back(id);
  png_.clear();
  append_indexed_png(layout_.width, layout_.height, packed_, png_palette(palette, outline), png_);
  Transmission transmission(id, out);
  transmission.add(png_);
  transmission.finish();
}

KittyPresenter::Transmission::Transmission(int id, std::string& out) : id_(id), out_(out) {}

void KittyPresenter::Transmission::add(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::size_t at = 0;
  // Only a command that more follow goes now: the last one must say m=0.
  while (pending_.size() - at > kChunkBytes) {
    command(std::span(pending_).subspan(at, kChunkBytes), true);
    at += kChunkBytes;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

void KittyPresenter::Transmission::finish() {
  command(pending_, false);
  pending_.clear();
}

void KittyPresenter::Transmission::command(std::span<const std::uint8_t> bytes, bool more) {
  out_ += "\x1b_G";
  if (first_) {
    out_ += "a=t,i=";
    append_number(id_, out_);
    out_ += ",f=100,";
    first_ = false;
  }
  // q=2 on every chunk: kitty takes the reply setting from the chunk that ends the data.
  out_ += more ? "m=1,q=2;" : "m=0,q=2;";
  base64_append(bytes, out_);
  out_ += "\x1b\\";
}

void KittyPresenter::place(int id, int placement, int rx, int ry, int rw, int rh, int z,
                           std::string& out) {
  const int ax = layout_.left + rx;
  const int ay = layout_.top + ry;
  const int row = ay / geometry_.cell_px_h;
  const int col = ax / geometry_.cell_px_w;
  // A box move mostly stays in its cell or goes to the next one: one step costs three
  // bytes where a full position costs eight or nine.
  ansi::move_cursor(out, cursor_, row, col, ansi::kOneStep);
  out += "\x1b_Ga=p,i=";
  append_number(id, out);
  out += ",p=";
  append_number(placement, out);
  if (rw > 0) {
    out += ",x=";
    append_number(rx, out);
    out += ",y=";
    append_number(ry, out);
    out += ",w=";
    append_number(rw, out);
    out += ",h=";
    append_number(rh, out);
  }
  if (const int off = ax % geometry_.cell_px_w; off != 0) {
    out += ",X=";
    append_number(off, out);
  }
  if (const int off = ay % geometry_.cell_px_h; off != 0) {
    out += ",Y=";
    append_number(off, out);
  }
  if (z != 0) {
    out += ",z=";
    append_number(z, out);
  }
  out += ",C=1,q=2\x1b\\";
}

void KittyPresenter::delete_placement(int id, int placement, std::string& out) {
  out += "\x1b_Ga=d,d=i,i=";
  append_number(id, out);
  out += ",p=";
  append_number(placement, out);
  out += ",q=2\x1b\\";
}

void KittyPresenter::removal(std::string& out) const {
  for (const int id : live_images_) {
    out += "\x1b_Ga=d,d=I,i=";
    append_number(id, out);
    out += ",q=2\x1b\\";
  }
}

void KittyPresenter::delete_images(std::string& out) {
  removal(out);
  live_images_.clear();
  inverse_colours_.clear();
  placed_.clear();
  sent_ = false;
}

int KittyPresenter::inverse_image(std::uint8_t colour, const kit::Palette& palette,
                                  std::string& out) {
  const auto it = std::find(inverse_colours_.begin(), inverse_colours_.end(), colour);
  const int index = static_cast<int>(it - inverse_colours_.begin());
  if (it == inverse_colours_.end()) {
    inverse_colours_.push_back(colour);
    transmit(kBaseImage + 1 + index, palette, true, out);
  }
  return kBaseImage + 1 + index;
}

void KittyPresenter::draw(const kit::Screen& screen, std::string& out) {
  if (!layout_.scale.fits() || !screen.graphics()) {
    return;
  }
  static const std::vector<kit::Outline> kNone;
  const bool layered = split_outlines(screen, base_.data(), shown_.data());
  if (!layered) {
    // Outlines that meet cannot be cut from a second image: one image shows them all.
    show_outlines_in_palette(screen, base_);
  }
  const std::vector<kit::Outline>& outlines = layered ? screen.outlines() : kNone;

  if (!sent_ || screen.palette() != sent_palette_ || base_ != sent_base_) {
    delete_images(out);
    sent_base_ = base_;
    sent_palette_ = screen.palette();
    send_picture(sent_base_, sent_palette_, out);
    place(kBaseImage, 1, 0, 0, 0, 0, 0, out);
    sent_ = true;
  }

  // A rectangle of picture pixels as the rectangle of image pixels that shows it.
  const PixelScale& scale = layout_.scale;
  const auto place_rect = [&](int id, int placement, const Rect& r, int z) {
    const int x = scale.left(r.x);
    const int y = scale.top(r.y);
    place(id, placement, x, y, scale.left(r.x + r.width) - x, scale.top(r.y + r.height) - y, z,
          out);
  };
  placed_.resize(std::max(placed_.size(), outlines.size()));
  for (std::size_t k = 0; k < placed_.size(); ++k) {
    Placed& was = placed_[k];
    const int ring_placement = static_cast<int>(k) + 1;
    const int inside_placement = static_cast<int>(k) + 2;
    if (k >= outlines.size()) {
      if (was.ring_image != 0) {
        delete_placement(was.ring_image, ring_placement, out);
      }
      if (was.inside) {
        delete_placement(kBaseImage, inside_placement, out);
      }
      continue;
    }
    const kit::Outline& o = outlines[k];
    if (was.up && was.outline == o) {
      continue;
    }
    const Rect ring = ring_box(o);
    const Rect inside = inside_box(o);
    const int ring_image = ring.empty() ? 0 : inverse_image(o.color, sent_palette_, out);
    if (was.ring_image != 0 && was.ring_image != ring_image) {
      delete_placement(was.ring_image, ring_placement, out);
    }
    if (ring_image != 0) {
      place_rect(ring_image, ring_placement, ring, 1);
    }
    if (!inside.empty()) {
      place_rect(kBaseImage, inside_placement, inside, 2);
    } else if (was.inside) {
      delete_placement(kBaseImage, inside_placement, out);
    }
    was = {o, ring_image, !inside.empty(), true};
  }
  placed_.resize(outlines.size());
}

void KittyPresenter::leave(std::string& out) {
  delete_images(out);
  cursor_.forget();
}

std::optional<kit::ScreenPixel> KittyPresenter::screen_pixel(int col, int row) const {
  return layout_cell_pixel(layout_, geometry_, col, row);
}

}  // namespace vorline::terminal
