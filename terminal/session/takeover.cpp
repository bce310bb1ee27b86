#include "terminal/session/takeover.h"

#include <utility>

#include "terminal/profile/reply_readers.h"

namespace vorline::terminal {

namespace {

constexpr const char* kClear = "\x1b[0m\x1b[2J";

}  // namespace

Takeover::Takeover(Environment env) : env_(std::move(env)), profile_(build_profile(env_, {})) {}

void Takeover::take(Reply reply) {
  if (reply.kind == ReplyKind::kPrimaryAttributes) {
    awaiting_ = false;
  }
  replies_.push_back(std::move(reply));
}

TakeoverStep Takeover::next(Session& session, const CellGeometry& window) {
  TakeoverStep step;
  awaiting_ = false;  // an answer that did not come in time is not waited for any more
  switch (stage_) {
    case Stage::kStart:
      stage_ = Stage::kNormalAsked;
      step.bytes = burst_queries(Burst::kNormalScreen, profile_);
      if (!step.bytes.empty()) {
        step.asks = awaiting_ = true;
        return step;
      }
      [[fallthrough]];
    case Stage::kNormalAsked:
      stage_ = Stage::kPushed;
      profile_ = build_profile(env_, replies_, window);
      if (profile_.keyboard != KeyboardProtocol::kLegacy) {
        session.enter(SessionState::kKittyMain, step.bytes);
        return step;
      }
      [[fallthrough]];
    case Stage::kPushed:
      // Whatever the second burst holds that this terminal does not know, it may print: on
      // the alternate screen, which is cleared after the answers (and goes on every way out).
      stage_ = Stage::kAlternateEntered;
      session.enter(SessionState::kAlternate, step.bytes);
      if (session.in(SessionState::kKittyMain)) {
        session.enter(SessionState::kKittyAlternate, step.bytes);
      }
      return step;
    case Stage::kAlternateEntered:
      stage_ = Stage::kAlternateAsked;
      if (profile_.answers.attributes) {
        step.bytes = burst_queries(Burst::kAlternateScreen, profile_);
      }
      if (!step.bytes.empty()) {
        step.asks = awaiting_ = true;
        return step;
      }
      stage_ = Stage::kCleared;
      step.done = true;
      return step;
    case Stage::kAlternateAsked:
      stage_ = Stage::kCleared;
      profile_ = build_profile(env_, replies_, window);
      step.bytes = kClear;
      return step;
    case Stage::kCleared:
      break;
  }
  step.done = true;
  return step;
}

}  // namespace vorline::terminal
