/*
 * Splits one complete sequence into the fields of a Reply: parse_reply chooses the form by the
 * byte after ESC, and parse_csi strips final byte, intermediates and marker before the numbers are
 * parsed.
 */
#include "terminal/input/reply.h"

#include <vector>

namespace vorline::terminal {
namespace {

void parse_csi(std::string_view seq, Reply& r) {
  // seq: after ESC [, final byte included.
  r.final_byte = seq.back();
  seq.remove_suffix(1);
  // For `CSI ? 2026 ; 2 $ y` this cuts off `$`, and the marker step then leaves `2026;2` for the
  // parser.
  const std::size_t inter = seq.find_first_of(" !\"#$%&'()*+,-./");
  if (inter != std::string_view::npos) {
    r.intermediates = std::string(seq.substr(inter));
    seq = seq.substr(0, inter);
  }
  if (!seq.empty() && seq.front() >= '<' && seq.front() <= '?') {
    r.marker = seq.front();
    seq.remove_prefix(1);
  }
  const CsiParams params = parse_csi_params(seq);
  r.numeric = params.numeric;
  if (r.numeric) {
    for (const std::vector<int>& field : params.fields) {
      r.numbers.push_back(field[0]);
    }
  }
  if (r.marker != '?') {
    return;
  }
  if (r.final_byte == 'u' && r.intermediates.empty()) {
    r.kind = ReplyKind::kKittyFlags;
    r.value = params.fields[0][0];
  } else if (r.final_byte == 'c') {
    r.kind = ReplyKind::kPrimaryAttributes;
  }
}

}  // namespace

Reply parse_reply(std::string_view whole) {
  Reply r;
  r.bytes = std::string(whole);
  // Three bytes at least keep `rest` from being empty, which both back() calls need; shorter input
  // returns with only `bytes` set.
  if (whole.size() < 3 || whole.front() != '\x1b') {
    return r;
  }
  r.introducer = whole[1];
  const std::string_view rest = whole.substr(2);
  switch (r.introducer) {
    case '[':
      parse_csi(rest, r);
      break;
    case 'O':
      r.final_byte = rest.back();
      break;
    default: {
      std::string_view body = rest;
      if (body.ends_with("\x1b\\")) {
        body.remove_suffix(2);
      } else if (body.ends_with('\a')) {
        body.remove_suffix(1);
      }
      r.body = std::string(body);
      break;
    }
  }
  return r;
}

}  // namespace vorline::terminal
