#pragma once
// The picture that the last show drew, kept with what identifies the file it came from, so
// that showing an unchanged file again costs one fstat and a copy instead of reading and
// decoding it: what makes the grab of a large picture as quick as that of a small one.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/palette.h"
#include "kit/screen.h"

namespace vorline::kit {

// What tells one version of a file's content from another without reading it: a rewrite
// changes the size or the modification time, and any write, or a time set back by hand,
// changes the status-change time, which no user can set.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_s = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_s = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The rectangle one show wrote: every row from `top`, `width` bytes from `left`.
struct ShownArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
};

class PcxShowCache {
 public:
  // Draws the kept picture onto the screen, as showing the file did, when `file` is the
  // file it came from. Returns whether it did.
  bool replay(const FileIdentity& file, Screen& screen) const;

  // Draws the kept picture when it came from a file of the name `path`, whatever the file
  // is now: for a show that can no longer read that file (removed, cut short, replaced by
  // something that is not a picture). Returns whether it did.
  bool replay_kept(const std::string& path, Screen& screen) const;

  // Keeps what a complete show of `file`, opened as `path`, wrote onto `screen` in `area`,
  // and the palette it loaded, if any. Only a show that decoded every shown row is kept: a
  // truncated file is decoded afresh each time.
  void keep(const std::string& path, const FileIdentity& file, const ShownArea& area,
            const Palette* loaded, const Screen& screen);

  void forget() { file_.reset(); }
  // The rows of the kept picture.
  int rows() const { return area_.rows; }

 private:
  void draw(Screen& screen) const;

  std::optional<FileIdentity> file_;
  std::string path_;
  ShownArea area_;
  std::optional<Palette> palette_;
  std::vector<std::uint8_t> pixels_;  // area_.rows rows of area_.width colour indices
};

}  // namespace vorline::kit
