// Stylus and key input: the device events of the queue become messages to the
// window under the stylus (or the capturing window) and to the focus window.
#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/window_internal.h"

namespace platform {

void WindowSystem::InjectStylus(InputKind kind, int screenX, int screenY) {
  queue_->PushInput(InputEvent{kind, {screenX, screenY}, 0, MonotonicMillis()});
}

void WindowSystem::InjectKey(uint32_t key, bool down) {
  queue_->PushInput(InputEvent{down ? InputKind::kKeyDown : InputKind::kKeyUp, {}, key, MonotonicMillis()});
}

void WindowSystem::InjectWheel(int screenX, int screenY, int steps) {
  queue_->PushInput(InputEvent{InputKind::kWheel, {screenX, screenY}, static_cast<uint32_t>(steps), MonotonicMillis()});
}

void WindowSystem::InjectChar(char32_t c) {
  queue_->PushInput(InputEvent{InputKind::kChar, {}, c, MonotonicMillis()});
}

bool WindowSystem::IsKeyDown(uint32_t key) const {
  return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

bool WindowSystem::TranslateInput(const InputEvent& e, Message& out) {
  if (e.kind == InputKind::kChar) {
    if (!IsWindow(focus_) || !IsEnabled(focus_)) return false;
    out = Message{focus_, kMsgChar, e.key, 1, nullptr};
    return true;
  }
  if (e.kind == InputKind::kKeyDown || e.kind == InputKind::kKeyUp) {
    WinHandle target = IsWindow(focus_) ? focus_ : 0;
    for (auto it = topLevel_.rbegin(); target == 0 && it != topLevel_.rend(); ++it)
      if (IsVisible(*it)) target = *it;
    // The held keys are kept whoever receives them: a Shift pressed over a
    // disabled window still holds for the dialog that takes the next key.
    auto down = std::find(keysDown_.begin(), keysDown_.end(), e.key);
    const bool repeat = down != keysDown_.end();
    if (e.kind == InputKind::kKeyDown && !repeat) keysDown_.push_back(e.key);
    if (e.kind == InputKind::kKeyUp && repeat) keysDown_.erase(down);
    if (target == 0 || !IsEnabled(target)) return false;
    if (e.kind == InputKind::kKeyDown)
      out = Message{target, kMsgKeyDown, e.key, 1 | (repeat ? kKeyRepeatBit : 0), nullptr};
    else
      out = Message{target, kMsgKeyUp, e.key, 1 | kKeyRepeatBit | kKeyReleaseBit, nullptr};
    return true;
  }

  if (e.kind == InputKind::kWheel) {
    const WinHandle target = WindowFromPoint(e.point);
    if (target == 0 || !IsEnabled(target)) return false;
    const Point c = ScreenToClient(target, e.point);
    const auto steps = static_cast<intptr_t>(static_cast<int32_t>(e.key));
    out = Message{target, kMsgMouseWheel, static_cast<uintptr_t>(steps), PackPoint(c.x, c.y), nullptr};
    return true;
  }

  // A mouse moving with no button held is not a stylus: the window under it
  // hears that it hovers there, the one it left that it is gone.
  if (e.kind == InputKind::kPointerMove) return !stylusDown_ && capture_ == 0 && TranslateHover(e.point, out);
  if (e.kind == InputKind::kStylusMove && !stylusDown_ && capture_ == 0) return false;
  if (e.kind == InputKind::kStylusDown) stylusDown_ = true;
  if (e.kind == InputKind::kStylusUp) stylusDown_ = false;
  // A press that moved away is a drag, not a tap: the next press starts a new
  // pair (quick pan strokes from one place are not a double tap).
  if (e.kind == InputKind::kStylusMove && lastDownWindow_ != 0) {
    const int d = screen_.DoubleClickDistance();
    if (std::abs(e.point.x - lastDownPoint_.x) > d || std::abs(e.point.y - lastDownPoint_.y) > d) lastDownWindow_ = 0;
  }
  if (swallowStylus_) {
    swallowStylus_ = e.kind != InputKind::kStylusUp;
    return false;
  }

  const WinHandle target = capture_ != 0 ? capture_ : WindowFromPoint(e.point);
  if (target == 0 || !IsEnabled(target)) return false;
  const Point c = ScreenToClient(target, e.point);
  uint32_t code = kMsgMouseMove;
  if (e.kind == InputKind::kStylusUp) {
    code = kMsgButtonUp;
  } else if (e.kind == InputKind::kStylusDown) {
    const int d = screen_.DoubleClickDistance();
    const bool twice = (Find(target)->windowClass->style & kClassDoubleClicks) != 0 && target == lastDownWindow_ &&
                       e.time - lastDownTime_ <= ScreenModel::kDoubleClickMillis &&
                       std::abs(e.point.x - lastDownPoint_.x) <= d && std::abs(e.point.y - lastDownPoint_.y) <= d;
    code = twice ? kMsgButtonDoubleClick : kMsgButtonDown;
    // A third tap starts a new pair.
    lastDownWindow_ = twice ? 0 : target;
    lastDownTime_ = e.time;
    lastDownPoint_ = e.point;
  }
  out = Message{target, code, e.kind == InputKind::kStylusUp ? 0 : kButtonLeft, PackPoint(c.x, c.y), nullptr};
  return true;
}

bool WindowSystem::TranslateHover(Point screenPoint, Message& out) {
  WinHandle target = WindowFromPoint(screenPoint);
  if (target != 0 && !IsEnabled(target)) target = 0;
  if (hover_ != target && IsWindow(hover_)) Post(hover_, kMsgMouseLeave);
  hover_ = target;
  if (target == 0) return false;
  const Point c = ScreenToClient(target, screenPoint);
  out = Message{target, kMsgMouseHover, 0, PackPoint(c.x, c.y), nullptr};
  return true;
}

int WindowSystem::RecognizeHold(WinHandle window, Point clientPoint) {
  if (!IsWindow(window)) return 0;
  const Point start = ClientToScreen(window, clientPoint);
  const int d = screen_.HoldDistance();
  const uint64_t t0 = MonotonicMillis();
  for (;;) {
    display_.PumpEvents(*this);
    InputEvent e;
    while (queue_->PeekInput(0, e)) {
      const bool small = e.kind == InputKind::kStylusMove && std::abs(e.point.x - start.x) <= d &&
                         std::abs(e.point.y - start.y) <= d;
      if (!small) return 0;  // lifted, moved away, or another event: no hold; the event stays queued
      queue_->TakeInput(e);
    }
    const uint64_t now = MonotonicMillis();
    if (now - t0 >= ScreenModel::kHoldMillis) return kGestureHold;
    PresentDirty();
    display_.WaitEvents(*queue_, static_cast<uint32_t>(t0 + ScreenModel::kHoldMillis - now),
                        UiQueue::WaitFor::kInputOnly);
  }
}

}  // namespace platform
