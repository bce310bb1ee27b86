#include "terminal/encoders/osc52.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/encoders/base64.h"

namespace vorline::terminal {
namespace {

// The text back from a sequence, as a terminal reads it: the base64 between "52;c;" and ST.
std::string decoded(const std::string& sequence) {
  const std::string head = "\x1b]52;c;";
  EXPECT_TRUE(sequence.starts_with(head));
  EXPECT_TRUE(sequence.ends_with("\x1b\\"));
  const auto bytes = base64_decode(sequence.substr(head.size(), sequence.size() - head.size() - 2));
  EXPECT_TRUE(bytes);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(Osc52, CarriesTheTextWhole) {
  // Lengths 0, 1 and 2 past a multiple of three pad differently; the ramp's characters
  // include every one base64 would mangle if the text were not encoded.
  for (const std::string& text :
       {std::string(), std::string("N"), std::string("NW"), std::string("NWX"),
        std::string(" ',!.%:+il|#?IOXgm*HQSUW$&0K8E@N\n"), std::string(79, '$') + "\n"}) {
    SCOPED_TRACE(text);
    const std::string sequence = osc52_copy(text);
    EXPECT_EQ(decoded(sequence), text);
    // No byte of it could end the string early or start another.
    EXPECT_EQ(sequence.find('\x07'), std::string::npos);
    EXPECT_EQ(sequence.find('\x1b', 1), sequence.size() - 2);
  }
}

TEST(Osc52, TmuxPassthroughDoublesEveryEscInside) {
  const std::string inner = osc52_copy("ab\n");
  const std::string wrapped = tmux_passthrough(inner);
  EXPECT_EQ(wrapped, "\x1bPtmux;\x1b\x1b]52;c;YWIK\x1b\x1b\\\x1b\\");
  // Undoing the doubling gives the sequence back.
  std::string undone;
  const std::string body = wrapped.substr(7, wrapped.size() - 9);
  for (std::size_t i = 0; i < body.size(); ++i) {
    undone += body[i];
    if (body[i] == '\x1b') ++i;
  }
  EXPECT_EQ(undone, inner);
}

// GNU screen passes a DCS string's body on as it is, from a buffer of 768 bytes: the parts
// fit it, none holds the ST that would end its DCS early, and the terminal outside reads
// them as the one sequence, ended by BEL.
TEST(Osc52, ScreenPassthroughInPartsThatFitItsBuffer) {
  for (const std::size_t lines : {std::size_t{0}, std::size_t{1}, std::size_t{24}}) {
    SCOPED_TRACE(lines);
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += std::string(79, '$') + "\n";
    const std::string inner = osc52_copy(text);
    const std::string wrapped = screen_passthrough(inner);
    std::string outside;
    std::size_t at = 0;
    std::size_t parts = 0;
    while (at < wrapped.size()) {
      ASSERT_EQ(wrapped.compare(at, 2, "\x1bP"), 0) << "part " << parts;
      const std::size_t end = wrapped.find("\x1b\\", at + 2);
      ASSERT_NE(end, std::string::npos);
      const std::string body = wrapped.substr(at + 2, end - at - 2);
      EXPECT_LE(body.size(), kScreenPassthroughPart);
      outside += body;
      at = end + 2;
      ++parts;
    }
    EXPECT_EQ(outside, inner.substr(0, inner.size() - 2) + "\a");
    EXPECT_EQ(parts, (inner.size() - 1 + kScreenPassthroughPart - 1) / kScreenPassthroughPart);
  }
}

}  // namespace
}  // namespace vorline::terminal
