/*
 * Replays a byte stream of cursor moves and kitty graphics commands into a store of images and a
 * list of placements, and tells which colour a window pixel ends up with. feed cuts the stream
 * into sequences and passes graphics commands to command, which stores, places or deletes. A
 * chunked transmission gathers in load_keys_ and load_payload_ until finish_transmission decodes
 * it. Composing is put off until at is asked for a pixel after a feed. The first failure ends the
 * feed, but what the bytes before it did remains.
 */
#include "support/kitty_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <variant>

#include "support/indexed_png_reader.h"
#include "terminal/encoders/base64.h"

namespace vorline::test {
namespace {

// Splits text such as "a=p,i=3" into one entry per single-letter key. An entry needs the letter,
// '=' and at least one character of value, so "i=" or a doubled comma clears ok. Empty text gives
// an empty map, and a repeated key keeps its last value.
std::map<char, std::string> parse_keys(std::string_view keys, bool& ok) {
  std::map<char, std::string> out;
  ok = true;
  std::size_t at = 0;
  while (at < keys.size()) {
    std::size_t end = keys.find(',', at);
    if (end == std::string_view::npos) end = keys.size();
    const std::string_view kv = keys.substr(at, end - at);
    if (kv.size() < 3 || kv[1] != '=') {
      ok = false;
      return out;
    }
    out[kv[0]] = std::string(kv.substr(2));
    at = end + 1;
  }
  return out;
}

// Tells an absent key (nothing) from a malformed value (-1), so a caller's value_or default covers
// absence only. For "12x" from_chars stops at the x, short of the end, and the result is -1.
std::optional<int> number(const std::map<char, std::string>& keys, char key) {
  const auto it = keys.find(key);
  if (it == keys.end()) return std::nullopt;
  int v = 0;
  const auto res = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
  if (res.ec != std::errc() || res.ptr != it->second.data() + it->second.size()) return -1;
  return v;
}

}  // namespace

KittyWindow::KittyWindow(int cols, int rows, int cell_w, int cell_h)
    : cols_(cols), rows_(rows), cell_w_(cell_w), cell_h_(cell_h) {}

// Returns false so that a caller can set the message and leave in one statement. The message is
// not cleared by a later success, so error() has meaning only after a feed that returned false.
bool KittyWindow::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool KittyWindow::feed(std::string_view bytes) {
  // Set before parsing, since a feed that fails midway may already have changed the placements.
  dirty_ = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // No partial sequence is carried over to the next feed, so each call must end where a sequence
    // ends; a lone ESC as the last byte fails here.
    if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) return fail("stray byte outside sequences");
    // Only the form without a number is taken here. CSI 3 A has a digit in this place, goes to the
    // position parser below and is refused there for its letter.
    if (bytes[i + 1] == '[' && i + 2 < bytes.size() && bytes[i + 2] >= 'A' && bytes[i + 2] <= 'D') {
      // One step up, down, right or left, stopping at the edges.
      switch (bytes[i + 2]) {
        case 'A':
          cursor_row_ = std::max(0, cursor_row_ - 1);
          break;
        case 'B':
          cursor_row_ = std::min(rows_ - 1, cursor_row_ + 1);
          break;
        case 'C':
          cursor_col_ = std::min(cols_ - 1, cursor_col_ + 1);
          break;
        default:
          cursor_col_ = std::max(0, cursor_col_ - 1);
          break;
      }
      i += 3;
      continue;
    }
    if (bytes[i + 1] == '[') {
      std::size_t at = i + 2;
      int row = 0;
      int col = 1;  // CSI row H: the first column
      auto r1 = std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), row);
      if (r1.ec != std::errc() || r1.ptr == bytes.data() + bytes.size() ||
          (*r1.ptr != ';' && *r1.ptr != 'H')) {
        return fail("bad cursor position");
      }
      auto r2 = r1;
      if (*r1.ptr == ';') {
        r2 = std::from_chars(r1.ptr + 1, bytes.data() + bytes.size(), col);
        if (r2.ec != std::errc() || r2.ptr == bytes.data() + bytes.size() || *r2.ptr != 'H') {
          return fail("bad cursor position");
        }
      }
      if (row < 1 || col < 1 || row > rows_ || col > cols_) return fail("cursor outside window");
      // The sequence counts from 1 and the fields from 0: CSI 3;5H gives row 2, column 4.
      cursor_row_ = row - 1;
      cursor_col_ = col - 1;
      // r2 points at the H in both forms, with or without a column, so the next sequence starts
      // one byte after it.
      i = static_cast<std::size_t>(r2.ptr - bytes.data()) + 1;
      continue;
    }
    if (bytes[i + 1] != '_' || i + 2 >= bytes.size() || bytes[i + 2] != 'G') {
      return fail("unknown escape");
    }
    const std::size_t st = bytes.find("\x1b\\", i);
    if (st == std::string_view::npos) return fail("unterminated graphics command");
    const std::string_view body = bytes.substr(i + 3, st - i - 3);
    const std::size_t semi = body.find(';');
    // Without a ';' semi is npos, and substr then takes the whole body as keys.
    const std::string_view keys = body.substr(0, semi);
    const std::string_view payload = semi == std::string_view::npos ? "" : body.substr(semi + 1);
    if (!command(keys, payload)) return false;
    i = st + 2;
  }
  return true;
}

bool KittyWindow::command(std::string_view key_text, std::string_view payload) {
  bool ok = false;
  const auto keys = parse_keys(key_text, ok);
  if (!ok) return fail("bad keys: " + std::string(key_text));
  // q=2 silences replies of success and of failure alike. A missing q is an empty optional,
  // unequal to 2, and is refused as well.
  if (number(keys, 'q') != 2) return fail("command without q=2 would answer");
  if (payload.size() > 4096) return fail("chunk over 4096 bytes");

  // While a transmission is open, each command is taken as its next chunk, so a placement or
  // deletion sent in between fails for its extra keys.
  if (loading_) {
    for (const auto& [k, v] : keys) {
      if (k != 'm' && k != 'q') return fail("continuation chunk with more than m and q");
    }
    load_payload_ += payload;
    // Only a chunk with more to follow is held to whole groups of 4 base64 characters.
    if (number(keys, 'm').value_or(0) == 1) {
      if (payload.size() % 4 != 0) return fail("chunk not a multiple of 4 bytes");
      return true;
    }
    // Cleared before decoding, so that a failure there does not leave the next command to be read
    // as a chunk.
    loading_ = false;
    return finish_transmission();
  }

  const std::string action = keys.count('a') ? keys.at('a') : "t";
  if (action == "t" || action == "T") {
    if (action == "T") return fail("transmit-and-show not expected");
    load_keys_ = keys;
    load_payload_ = std::string(payload);
    if (number(keys, 'm').value_or(0) == 1) {
      if (payload.size() % 4 != 0) return fail("chunk not a multiple of 4 bytes");
      loading_ = true;
      return true;
    }
    return finish_transmission();
  }
  if (action == "p") {
    Placement p;
    p.image = number(keys, 'i').value_or(0);
    p.id = number(keys, 'p').value_or(0);
    const auto img = images_.find(p.image);
    if (img == images_.end()) return fail("placement of an unknown image");
    if (keys.count('c') || keys.count('r')) return fail("scaled placement not expected");
    if (number(keys, 'C') != 1) return fail("placement would move the cursor");
    const int X = number(keys, 'X').value_or(0);
    const int Y = number(keys, 'Y').value_or(0);
    if (X < 0 || Y < 0 || X >= cell_w_ || Y >= cell_h_)
      return fail("pixel offset outside the cell");
    // With cells 8 pixels wide, cursor column 3 and X=5 give px = 3 * 8 + 5 = 29.
    p.px = cursor_col_ * cell_w_ + X;
    p.py = cursor_row_ * cell_h_ + Y;
    p.x = number(keys, 'x').value_or(0);
    p.y = number(keys, 'y').value_or(0);
    p.w = number(keys, 'w').value_or(0);
    p.h = number(keys, 'h').value_or(0);
    // A size of 0, or none, means the rest of the image: x=100 in an image 320 wide gives w = 220.
    // An x at or past the right edge leaves nothing, and the check below refuses it.
    if (p.w == 0) p.w = img->second.w - p.x;
    if (p.h == 0) p.h = img->second.h - p.y;
    if (p.x < 0 || p.y < 0 || p.w <= 0 || p.h <= 0 || p.x + p.w > img->second.w ||
        p.y + p.h > img->second.h) {
      return fail("source rectangle outside the image");
    }
    if (p.px + p.w > cols_ * cell_w_ || p.py + p.h > rows_ * cell_h_) {
      return fail("placement outside the window");
    }
    p.z = number(keys, 'z').value_or(0);
    p.order = next_order_++;
    // Image and placement id together name one placement, so placing the pair again moves it, and
    // its new order puts it above others of equal z.
    std::erase_if(placements_,
                  [&](const Placement& q) { return q.image == p.image && q.id == p.id; });
    placements_.push_back(p);
    return true;
  }
  if (action == "d") {
    const std::string what = keys.count('d') ? keys.at('d') : "a";
    const int id = number(keys, 'i').value_or(0);
    const auto pid = number(keys, 'p');
    if (what == "a" || what == "A") {
      // Lower case removes placements but keeps the image, which can then be placed again without
      // being sent; upper case drops the pixels too.
      placements_.clear();
      if (what == "A") images_.clear();
    } else if (what == "i" || what == "I") {
      std::erase_if(placements_,
                    [&](const Placement& q) { return q.image == id && (!pid || q.id == *pid); });
      // With a p given, other placements of the image may remain, so the image must stay: compose
      // looks up the image of every placement and would throw if it were gone.
      if (what == "I" && !pid) images_.erase(id);
    } else {
      return fail("unknown delete target " + what);
    }
    return true;
  }
  return fail("unknown action " + action);
}

// Every check comes before images_ is touched, so a failed transmission leaves the old image and
// its placements as they were. An absent f counts as 32, the protocol's default, and is refused.
bool KittyWindow::finish_transmission() {
  const auto& keys = load_keys_;
  const int format = number(keys, 'f').value_or(32);
  if (format != 24 && format != 100) return fail("only RGB (f=24) or PNG (f=100) expected");
  const int id = number(keys, 'i').value_or(0);
  auto data = terminal::base64_decode(load_payload_);
  if (!data) return fail("bad base64");
  if (format == 100) {
    if (id <= 0 || keys.count('o')) return fail("PNG transmission without id, or compressed");
    auto png = read_indexed_png(*data);
    if (const auto* error = std::get_if<std::string>(&png)) return fail(*error);
    IndexedPng& image = std::get<IndexedPng>(png);
    // The old source rectangles were checked against the old image's size and need not fit the new
    // one.
    std::erase_if(placements_, [&](const Placement& q) { return q.image == id; });
    images_[id] = Image{image.w, image.h, std::move(image.rgb)};
    ++transmissions_;
    return true;
  }
  const int w = number(keys, 's').value_or(0);
  const int h = number(keys, 'v').value_or(0);
  if (w <= 0 || h <= 0 || id <= 0) return fail("transmission without size or id");
  Image img{w, h, {}};
  // Three bytes a pixel: 320 by 200 must come to exactly 192000 bytes.
  const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
  if (keys.count('o')) {
    if (keys.at('o') != "z") return fail("unknown compression");
    img.rgb.resize(size);
    uLongf got = static_cast<uLongf>(size);
    // uncompress fails if the data needs more room than the buffer has, and lowers got if it fills
    // less, so the two tests together demand the exact size.
    if (uncompress(img.rgb.data(), &got, data->data(), static_cast<uLong>(data->size())) != Z_OK ||
        got != size) {
      return fail("zlib data does not inflate to the image size");
    }
  } else {
    if (data->size() != size) return fail("raw data not the image size");
    img.rgb = std::move(*data);
  }
  // A new image under an old id takes the old one's place, placements and all.
  std::erase_if(placements_, [&](const Placement& q) { return q.image == id; });
  images_[id] = std::move(img);
  ++transmissions_;
  return true;
}

// Paints in rising z, and in placing order where z is equal, so the last write to a pixel is the
// topmost placement. No bounds are checked here, because command has refused any rectangle that
// leaves its image or the window.
void KittyWindow::compose() const {
  const int width = cols_ * cell_w_;
  const int height = rows_ * cell_h_;
  composed_.assign(static_cast<std::size_t>(width * height), std::nullopt);
  std::vector<const Placement*> order;
  for (const Placement& p : placements_) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](const Placement* a, const Placement* b) {
    return a->z != b->z ? a->z < b->z : a->order < b->order;
  });
  for (const Placement* p : order) {
    const Image& img = images_.at(p->image);
    for (int y = 0; y < p->h; ++y) {
      for (int x = 0; x < p->w; ++x) {
        // Rows are stored one after another: x 2, y 1 in an image 10 wide is pixel 12, byte 36.
        const std::size_t src = static_cast<std::size_t>((p->y + y) * img.w + p->x + x) * 3;
        composed_[static_cast<std::size_t>((p->py + y) * width + p->px + x)] =
            Rgb{img.rgb[src], img.rgb[src + 1], img.rgb[src + 2]};
      }
    }
  }
  dirty_ = false;
}

std::optional<KittyWindow::Rgb> KittyWindow::at(int x, int y) const {
  if (dirty_) compose();
  const int width = cols_ * cell_w_;
  if (x < 0 || y < 0 || x >= width || y >= rows_ * cell_h_) return std::nullopt;
  return composed_[static_cast<std::size_t>(y * width + x)];
}

}  // namespace vorline::test
