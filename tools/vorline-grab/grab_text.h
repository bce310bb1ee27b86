#pragma once
// The text picture of one box, as vorline's text mode makes it: the picture shown on a
// simulated screen, the box grabbed, then the presses of Right or Left, N and A the options
// stand for, in that order.

#include <string>

#include "grab_options.h"

namespace vorline::grab {

struct GrabbedText {
  std::string text;   // 24 lines of 79 characters
  std::string error;  // when the picture could not be read; the text is empty then
};

GrabbedText grab_text(const GrabOptions& options);

}  // namespace vorline::grab
