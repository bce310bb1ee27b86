#pragma once
// The text screen on the normal screen, after the alternate screen has been left: what the
// text screen gains from then on is printed below what the user's screen already shows,
// line by line, as a teletype would print it. A page cleared with the cursor home (the exit
// sequence's erase display) starts on the line where the cursor is, so nothing the user had
// on the screen is erased: the exit sequence's line end and title line come out below it.

#include <cstdint>
#include <string>

#include "kit/text_screen.h"

namespace vorline::terminal {

class TextTranscript {
 public:
  // Everything `text` shows now is taken as already seen (it was on the alternate screen).
  void start(const kit::TextScreen& text);
  // Appends what `text` gained since the last call: the rest of each line the cursor has
  // left, each followed by CR LF, and the written part of the line the cursor is on.
  void follow(const kit::TextScreen& text, std::string& out);

 private:
  std::uint64_t page_ = 0;
  // The next line to print, counted from the top of the page as if it never scrolled, and
  // how much of it is out already.
  std::uint64_t line_ = 0;
  std::size_t col_ = 0;
};

}  // namespace vorline::terminal
