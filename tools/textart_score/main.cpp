// textart_score [--eye | --both] TEXT PICTURE [X Y WIDTH HEIGHT]: prints how faithfully the
// text picture in the file TEXT shows the picture (or the region of it given in pixels), with
// four decimals: the correlation of ink and brightness (-1 ... 1), with --eye the likeness
// as the eye sees it (eye_score.h), with --both the two on one line. The picture may be in
// any format vorline-prep reads.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "eye_score.h"
#include "picture_reader.h"
#include "score.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "textart_score: %s\n", message.c_str());
  return 1;
}

bool parse_int(const char* text, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 1'000'000) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace vorline;
  const std::string first = argc > 1 ? argv[1] : "";
  const bool eye = first == "--eye" || first == "--both";
  const bool ink = first != "--eye";
  if (first.starts_with("--")) {
    if (!eye) {
      return fail("unknown option '" + first + "'");
    }
    --argc;
    ++argv;
  }
  if (argc != 3 && argc != 7) {
    return fail("usage: textart_score [--eye | --both] TEXT PICTURE [X Y WIDTH HEIGHT]");
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    return fail(std::string("cannot read '") + argv[1] + "'");
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  const prep::WholeRead decoded = prep::read_whole_picture(argv[2]);
  if (decoded.status != prep::ReadStatus::kOk) {
    return fail(std::string("cannot read '") + argv[2] + "': " + decoded.error);
  }
  kit::Rect region{0, 0, decoded.image.width, decoded.image.height};
  if (argc == 7 && (!parse_int(argv[3], region.x) || !parse_int(argv[4], region.y) ||
                    !parse_int(argv[5], region.width) || !parse_int(argv[6], region.height))) {
    return fail("X, Y, WIDTH and HEIGHT are whole numbers of pixels");
  }
  std::string line;
  const auto add = [&line](const textart::Score& score) {
    if (!score.value) {
      return false;
    }
    char figure[32];
    std::snprintf(figure, sizeof figure, "%s%.4f", line.empty() ? "" : " ", *score.value);
    line += figure;
    return true;
  };
  if (ink) {
    const textart::Score score = textart::score_text_art(text, decoded.image, region);
    if (!add(score)) {
      return fail(std::string(argv[1]) + ": " + score.error);
    }
  }
  if (eye) {
    const textart::Score score = textart::eye_score_text_art(text, decoded.image, region);
    if (!add(score)) {
      return fail(std::string(argv[1]) + ": " + score.error);
    }
  }
  std::printf("%s\n", line.c_str());
  return 0;
}
