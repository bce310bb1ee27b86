/*
 * Holds the pixels and palette of one finished show and draws them again without decoding. Keeping
 * copies the rectangle back off the screen, so it must happen before anything else draws there.
 * Replays match either the file's identity or its path.
 */
#include "kit/pcx_show_cache.h"

#include <algorithm>

namespace vorline::kit {

bool PcxShowCache::replay(const FileIdentity& file, Screen& screen) const {
  if (!file_ || *file_ != file) {
    return false;
  }
  draw(screen);
  return true;
}

bool PcxShowCache::replay_kept(const std::string& path, Screen& screen) const {
  if (!file_ || path_ != path) {
    return false;
  }
  draw(screen);
  return true;
}

void PcxShowCache::draw(Screen& screen) const {
  if (palette_) {
    screen.set_palette(*palette_);
  }
  const auto width = static_cast<std::size_t>(area_.width);
  for (int r = 0; r < area_.rows; ++r) {
    screen.put_row(
        area_.left, area_.top + r,
        std::span<const std::uint8_t>(pixels_).subspan(static_cast<std::size_t>(r) * width, width));
  }
}

void PcxShowCache::keep(const std::string& path, const FileIdentity& file, const ShownArea& area,
                        const Palette* loaded, const Screen& screen) {
  file_ = file;
  path_ = path;
  area_ = area;
  // Without the reset, a picture that loaded no palette would be replayed in the colours of the
  // one kept before.
  palette_.reset();
  if (loaded != nullptr) {
    palette_ = *loaded;
  }
  const auto width = static_cast<std::size_t>(std::max(area.width, 0));
  const auto rows = static_cast<std::size_t>(std::max(area.rows, 0));
  pixels_.resize(width * rows);
  const std::span<const std::uint8_t> all = screen.pixels();
  for (std::size_t r = 0; r < rows; ++r) {
    // Screen rows are 320 bytes apart: with top 10 and left 8, row 0 starts at 3208.
    const std::size_t from = (static_cast<std::size_t>(area.top) + r) * kScreenWidth +
                             static_cast<std::size_t>(area.left);
    std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(from), width,
                pixels_.begin() + static_cast<std::ptrdiff_t>(r * width));
  }
}

}  // namespace vorline::kit
