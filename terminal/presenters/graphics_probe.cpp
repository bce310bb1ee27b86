/*
 * Cuts the terminal's byte stream into escape sequences and turns the replies it recognises into
 * capability fields. feed() collects bytes in pending_ and offers complete CSI and APC sequences
 * to take_csi() and take_apc(); what they refuse goes to unclaimed_ in arrival order. An
 * unfinished tail waits in pending_ for the next feed() or for finish(). The free functions at the
 * end share no state with the parser.
 */
#include "terminal/presenters/graphics_probe.h"

#include <algorithm>
#include <vector>


namespace vorline::terminal {
namespace {

constexpr char kEsc = '\x1b';
// A sequence that has not ended after this many bytes is not one of the answers.
constexpr std::size_t kMaxCsi = 128;
constexpr std::size_t kMaxString = 4096;
constexpr int kNumberLimit = 1'000'000;

// The numbers of a CSI parameter string; sub-parameters after ':' are skipped, an empty
// field is 0.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  int v = 0;
  bool sub = false;
  for (const char c : params) {
    if (c == ';') {
      out.push_back(v);
      v = 0;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      // Clamping at each digit keeps v * 10 + 9 at 10,000,009 or less, so a long run of digits
      // cannot overflow the int.
      v = std::min(kNumberLimit, v * 10 + (c - '0'));
    }
  }
  // The last field has no ';' after it. Even empty input yields one 0, so take_csi() can use p[0]
  // and p.begin() + 1 unchecked; "4;;7" gives 4, 0, 7.
  out.push_back(v);
  return out;
}

}  // namespace

bool GraphicsProbe::take_csi(std::string_view seq) {
  // seq: everything after ESC [, final byte included.
  const char final_byte = seq.back();
  std::string_view params = seq.substr(0, seq.size() - 1);
  char marker = 0;
  if (!params.empty() && params.front() >= '<' && params.front() <= '?') {
    marker = params.front();
    params.remove_prefix(1);
  }
  // An intermediate byte such as '$' makes this a different control sequence, even when the final
  // byte matches.
  if (params.find_first_not_of("0123456789;:") != std::string_view::npos) return false;
  const std::vector<int> p = numbers(params);

  if (marker == '?' && final_byte == 'c') {
    // Device attributes: the first number is the terminal class, the rest its features.
    caps_.answered = true;
    // "?62;4;22c" gives 62, 4, 22 and sets sixel; a 4 in first place is the class and does not
    // count.
    caps_.sixel = std::find(p.begin() + 1, p.end(), 4) != p.end();
    return true;
  }
  if (marker == '?' && final_byte == 'S' && p.size() >= 2) {
    // XTSMGRAPHICS: item; status (0 success); values.
    if (p[1] == 0 && p[0] == 1 && p.size() >= 3) caps_.colour_registers = p[2];
    if (p[1] == 0 && p[0] == 2 && p.size() >= 4) {
      caps_.sixel_max_w = p[2];
      caps_.sixel_max_h = p[3];
    }
    // A failure status still counts as an answer, so the reply is not handed back as input; the
    // fields keep their values.
    return p[0] == 1 || p[0] == 2;
  }
  if (marker == 0 && final_byte == 't' && p.size() >= 3) {
    // Height comes before width: "6;16;8t" is a cell 16 high and 8 wide.
    if (p[0] == 6) {
      caps_.cell_px_h = p[1];
      caps_.cell_px_w = p[2];
      return true;
    }
    if (p[0] == 4) {
      caps_.text_px_h = p[1];
      caps_.text_px_w = p[2];
      return true;
    }
  }
  return false;
}

bool GraphicsProbe::take_apc(std::string_view body) {
  // Kitty graphics answer: G keys ; message
  if (body.empty() || body.front() != 'G') return false;
  body.remove_prefix(1);
  const std::size_t semi = body.find(';');
  const std::string_view keys = body.substr(0, semi);
  const std::string_view message = semi == std::string_view::npos ? "" : body.substr(semi + 1);
  bool ours = false;
  std::size_t at = 0;
  while (at <= keys.size()) {
    std::size_t end = keys.find(',', at);
    if (end == std::string_view::npos) end = keys.size();
    // The whole field is compared, so "i=310" does not match.
    if (keys.substr(at, end - at) == "i=31") ours = true;
    at = end + 1;
  }
  if (!ours) return false;
  // An error message is claimed too, but leaves kitty graphics off.
  caps_.kitty_graphics = message == "OK";
  return true;
}

bool GraphicsProbe::feed(std::string_view bytes) {
  if (done()) {
    unclaimed_ += bytes;
    return true;
  }
  pending_ += bytes;
  std::size_t i = 0;
  const std::string_view buf = pending_;
  while (i < buf.size() && !done()) {
    if (buf[i] != kEsc) {
      unclaimed_ += buf[i++];
      continue;
    }
    if (i + 1 == buf.size()) break;  // wait for what follows the ESC
    const char kind = buf[i + 1];
    if (kind == '[') {
      std::size_t j = i + 2;
      while (j < buf.size() && buf[j] >= 0x20 && buf[j] <= 0x3F) ++j;
      if (j == buf.size()) {
        if (j - i > kMaxCsi) {
          unclaimed_ += buf.substr(i, j - i);
          i = j;
        }
        break;
      }
      if (buf[j] < 0x40 || buf[j] > 0x7E) {  // not a control sequence after all
        // The byte that broke the sequence is not consumed: if it is an ESC, the next round starts
        // a new sequence there.
        unclaimed_ += buf.substr(i, j - i);
        i = j;
        continue;
      }
      const std::string_view seq = buf.substr(i, j + 1 - i);
      if (!take_csi(seq.substr(2))) unclaimed_ += seq;
      i = j + 1;
      continue;
    }
    if (kind == '_' || kind == 'P') {
      const std::size_t st = buf.find("\x1b\\", i + 2);
      if (st == std::string_view::npos) {
        if (buf.size() - i > kMaxString) {
          unclaimed_ += buf.substr(i);
          i = buf.size();
        }
        break;
      }
      const std::string_view seq = buf.substr(i, st + 2 - i);
      if (kind == 'P' || !take_apc(seq.substr(2, seq.size() - 4))) unclaimed_ += seq;
      i = st + 2;
      continue;
    }
    // Only the ESC is passed on, so in ESC ESC [ the second one can still open a sequence.
    unclaimed_ += buf[i++];
  }
  if (done()) {
    // Anything after the DA1 answer is no answer to the burst.
    unclaimed_ += buf.substr(i);
    i = buf.size();
  }
  // buf views pending_, so the erase has to come after its last use. What remains is the
  // unfinished sequence, scanned again from its ESC next time.
  pending_.erase(0, i);
  return done();
}

void GraphicsProbe::finish() {
  unclaimed_ += pending_;
  pending_.clear();
}

std::string GraphicsProbe::take_unclaimed() {
  std::string out;
  out.swap(unclaimed_);
  return out;
}

CellGeometry with_cell_pixels(CellGeometry g, const GraphicsCaps& caps) {
  if (g.cell_px_w > 0 && g.cell_px_h > 0) return g;
  if (caps.cell_px_w > 0 && caps.cell_px_h > 0) {
    g.cell_px_w = caps.cell_px_w;
    g.cell_px_h = caps.cell_px_h;
  } else if (caps.text_px_w > 0 && caps.text_px_h > 0 && g.cols > 0 && g.rows > 0) {
    // Integer division drops the remainder: 805 pixels over 80 columns gives 10.
    g.cell_px_w = caps.text_px_w / g.cols;
    g.cell_px_h = caps.text_px_h / g.rows;
  }
  return g;
}

bool inside_multiplexer(const char* tmux, const char* sty, const char* term) {
  // An empty value counts as unset.
  if (tmux != nullptr && *tmux != '\0') return true;
  if (sty != nullptr && *sty != '\0') return true;
  if (term == nullptr) return false;
  const std::string_view t = term;
  return t.starts_with("screen") || t.starts_with("tmux");
}

}  // namespace vorline::terminal
