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

}  // namespace
}  // namespace vorline::terminal
