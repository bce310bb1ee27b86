/*
 * Checks how plan_present() turns the wanted screen, what is already up and the terminal's quirks
 * into a plan of steps. The plan is a set of flags and nothing is sent, so each table row is one
 * call and a comparison. A flag that a row does not name is expected to keep its default.
 */
#include "terminal/session/display_plan.h"

#include <gtest/gtest.h>

namespace vorline::terminal {
namespace {

// Each screen coming up, staying up with and without a resize, and taking over from the
// other one; our title only where the terminal keeps a title stack and prints no string it
// does not know.
TEST(DisplayPlan, EachScreenFromWhatIsUp) {
  const Quirks plain{};
  const Quirks stack{.title_stack = true};
  // Both flags are set so that the rows show which one wins: printing unknown strings rules out
  // the title even though a title stack is there.
  const Quirks prints{.prints_unknown_strings = true, .title_stack = true};
  struct Case {
    const char* what;
    bool graphics;
    // What is up before the call; {} means that no screen has been shown yet.
    DisplayNow now;
    Quirks quirks;
    DisplayPlan plan;
  };
  // A resize under a title asks for retitle, not enter_title, since the title state is already
  // entered. Going from graphics to text gives the same plan with or without a title:
  // leave_graphics covers both.
  const Case cases[] = {
      {"graphics first", true, {}, plain, {.take_window = true, .enter_images = true}},
      {"graphics first, with a title stack",
       true,
       {},
       stack,
       {.take_window = true, .enter_title = true, .enter_images = true}},
      {"graphics first, on a terminal that prints strings",
       true,
       {},
       prints,
       {.take_window = true, .enter_images = true}},
      // The resize before the first screen is taken with it.
      {"graphics first, after a resize",
       true,
       {.resized = true},
       plain,
       {.take_window = true, .enter_images = true}},
      {"graphics after text",
       true,
       {.text_up = true},
       stack,
       {.clear = true, .take_window = true, .enter_title = true, .enter_images = true}},
      {"graphics again", true, {.images = true, .titled = true}, stack, {}},
      {"graphics resized", true, {.images = true, .resized = true}, plain, {.take_window = true}},
      {"graphics resized, titled",
       true,
       {.images = true, .titled = true, .resized = true},
       stack,
       {.take_window = true, .retitle = true}},
      {"text first", false, {}, plain, {.clear = true, .take_window = true}},
      {"text again", false, {.text_up = true}, plain, {}},
      {"text resized",
       false,
       {.text_up = true, .resized = true},
       plain,
       {.clear = true, .take_window = true}},
      {"text after graphics",
       false,
       {.images = true},
       plain,
       {.leave_graphics = true, .clear = true, .take_window = true}},
      {"text after graphics, titled",
       false,
       {.images = true, .titled = true},
       stack,
       {.leave_graphics = true, .clear = true, .take_window = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DisplayPlan got = plan_present(c.graphics, c.now, c.quirks);
    // Compared flag by flag so that a failure names the wrong one; a flag added to DisplayPlan is
    // checked only once it has a line here.
    EXPECT_EQ(got.leave_graphics, c.plan.leave_graphics);
    EXPECT_EQ(got.clear, c.plan.clear);
    EXPECT_EQ(got.take_window, c.plan.take_window);
    EXPECT_EQ(got.retitle, c.plan.retitle);
    EXPECT_EQ(got.enter_title, c.plan.enter_title);
    EXPECT_EQ(got.enter_images, c.plan.enter_images);
  }
}

}  // namespace
}  // namespace vorline::terminal
