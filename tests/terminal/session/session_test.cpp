/*
 * Checks the bytes a Session produces as states are entered, left and restored, with strings in
 * place of a terminal. States behave as a stack: leave() undoes the named state and those entered
 * after it, newest first, while undo_bytes() gives the bytes that undo everything entered and
 * leaves the session as it was.
 */
#include "terminal/session/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorline::terminal {
namespace {

// A presenter that only says what it would send to take its images away.
class ImagesUp final : public Presenter {
 public:
  void resize(const CellGeometry&) override {}
  void draw(const kit::Screen&, std::string&) override {}
  // This mark differs from the one in removal(), so the expected strings show which was called:
  // leaving goes through here, the restore through the const removal().
  void leave(std::string& out) override { out += "<leave images>"; }
  void removal(std::string& out) const override { out += "<remove images>"; }
  std::optional<kit::ScreenPixel> screen_pixel(int, int) const override { return std::nullopt; }
};

using S = SessionState;

TEST(Session, LeavingAndTheRestoreUndoTheSameStatesInTheSameOrder) {
  struct Case {
    const char* what;
    std::vector<S> entered;
    S leave;
    std::string left;  // what leave() sends
    std::string undo;  // the restore's bytes before leaving
  };
  const std::string title = "\x1b]2;vorline\x1b\\";
  // In the first row the restore holds "\x1b[<u" twice: kitty keeps separate keyboard stacks for
  // the main and alternate screens, so one pop must come before "\x1b[?1049l" and one after it.
  // Leaving kAlternate sends only the first, as kKittyMain stays entered. The restore opens with
  // "\x1b\\" to end any string cut off midway.
  const Case cases[] = {
      {"capture screen under kitty",
       {S::kKittyMain, S::kAlternate, S::kKittyAlternate, S::kTitle, S::kImages},
       S::kAlternate,
       "<leave images>\x1b[23;0t\x1b[<u\x1b[0m\x1b[?1049l\x1b[J\x1b[?25h",
       "\x1b\\<remove images>\x1b[23;0t\x1b[<u\x1b[0m\x1b[?1049l\x1b[J\x1b[<u\x1b[?25h"},
      {"capture screen, legacy keys, no title (Linux console)",
       {S::kAlternate, S::kImages},
       S::kAlternate,
       "<leave images>\x1b[0m\x1b[?1049l\x1b[J\x1b[?25h",
       "\x1b\\<remove images>\x1b[0m\x1b[?1049l\x1b[J\x1b[?25h"},
      {"only the images go",
       {S::kAlternate, S::kTitle, S::kImages},
       S::kImages,
       "<leave images>",
       "\x1b\\<remove images>\x1b[23;0t\x1b[0m\x1b[?1049l\x1b[J\x1b[?25h"},
      {"the mouse reports go with the graphics screen, before its images",
       {S::kAlternate, S::kTitle, S::kImages, S::kMouse},
       S::kTitle,
       "\x1b[?1006l\x1b[?1002l\x1b[?1000l<leave images>\x1b[23;0t",
       "\x1b\\\x1b[?1006l\x1b[?1002l\x1b[?1000l<remove images>\x1b[23;0t\x1b[0m\x1b[?1049l"
       "\x1b[J\x1b[?25h"},
      {"the normal screen under kitty",
       {S::kKittyMain},
       S::kKittyMain,
       "\x1b[<u",
       "\x1b\\\x1b[<u\x1b[?25h"},
      {"not in the state left", {S::kKittyMain}, S::kAlternate, "", "\x1b\\\x1b[<u\x1b[?25h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagesUp presenter;
    Session session;
    std::string entered;
    for (const S s : c.entered) session.enter(s, entered, title);
    // Taken before leave(), which would drop states from what is left to undo.
    EXPECT_EQ(session.undo_bytes(&presenter), c.undo);
    std::string left;
    session.leave(c.leave, &presenter, left);
    EXPECT_EQ(left, c.left);
    EXPECT_FALSE(session.in(c.leave));
  }
}

TEST(Session, EnteringSendsEachStatesBytes) {
  Session session;
  std::string out;
  session.enter(S::kKittyMain, out);
  session.enter(S::kAlternate, out);
  // The title follows "\x1b[22;0t", which saves the old one for the later "\x1b[23;0t" to bring
  // back.
  session.enter(S::kTitle, out, "\x1b]2;t\x1b\\");
  session.enter(S::kImages, out);
  session.enter(S::kMouse, out);
  EXPECT_EQ(out,
            "\x1b[>11u\x1b[?1049h\x1b[?25l\x1b[22;0t\x1b]2;t\x1b\\\x1b[?1000h\x1b[?1002h"
            "\x1b[?1006h");
  EXPECT_TRUE(session.in(S::kImages));
  // Forgets the states without sending anything. The restore then holds only the string terminator
  // and the cursor, and with no images entered it needs no presenter.
  session.clear();
  EXPECT_FALSE(session.in(S::kKittyMain));
  EXPECT_EQ(session.undo_bytes(nullptr), "\x1b\\\x1b[?25h");
}

}  // namespace
}  // namespace vorline::terminal
