// The plain controls: how they paint, take the stylus and keys, and tell
// their dialog.
#include "platform/dialog_controls.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/codepage.h"
#include "platform/combo_box.h"
#include "platform/list_box.h"
#include "platform/list_view.h"
#include "platform/tree_view.h"
#include "platform/shown_texts.h"

namespace platform {

namespace {

// The plain controls' two main colours. A pressed push button swaps them, and statics and buttons
// also hand kPaper over when their window class is registered.
constexpr uint16_t kInk = kLookText;
constexpr uint16_t kPaper = kLookLight;

// A function-local static is built on first use, so registering a class does not depend on the
// order in which other files' globals are initialised. RegisterControlClass and AsControl both
// take this mutex before they touch ControlClasses().
std::mutex& ClassMutex() {
  static std::mutex m;
  return m;
}
// Names of the window classes whose object is a ControlBase. AsControl casts on the strength of a
// name being here, so a class that keeps another type of object must not be added.
std::set<std::string>& ControlClasses() {
  static std::set<std::string> names;
  return names;
}

// Centre wins when a style carries both alignment bits.
unsigned AlignOf(uint32_t style) {
  if ((style & kStaticCenter) != 0) return kTextCenter;
  if ((style & kStaticRight) != 0) return kTextRight;
  return kTextLeft;
}

// A wrapped text starts at the top of its box and a single line is centred vertically. PaintStatic
// and StaticControl::MaxScroll both take their format from here, so the height measured belongs to
// the line breaks drawn.
unsigned StaticFormat(uint32_t style) {
  return AlignOf(style) | ((style & kStaticWrap) != 0 ? kTextWrap : kTextSingleLine | kTextVCenter);
}

// A scrolling text is drawn shifted up by its offset, whole, and the window's
// clip keeps it inside the box; a bar at the right edge shows which part is seen.
void PaintStatic(WindowSystem& windows, WinHandle h, const ControlBase& c) {
  const PaintContext pc = windows.BeginPaint(h);
  Rect r = windows.ClientRect(h);
  const int font = dialog_detail::FontHeight(windows);
  // The downcast holds because MakeControl gives each window of the static class a StaticControl,
  // whatever its kind.
  const auto* s = (c.style & kStaticScroll) != 0 ? static_cast<const StaticControl*>(&c) : nullptr;
  const int most = s != nullptr ? s->MaxScroll() : 0;
  const int bar = 3 * windows.Screen().ShellScale();
  if (most > 0) {
    const int box = r.Height();
    // The rectangle becomes as tall as the whole text and loses the bar's width plus one pixel,
    // the width MaxScroll measured with. With a box of 100, a text of 300 and a scroll of 50, most
    // is 200 and the text runs from -50 to 250. From here on r.right + 1 is the left edge of the
    // bar.
    r = {r.left, r.top - s->scroll, r.right - bar - 1, r.bottom - s->scroll + most};
    // The thumb has the share of the box that the box has of the text: with box 100, most 200 and
    // scroll 50 it starts at 100 * 50 / 300 = 16 and is 100 * 100 / 300 = 33 tall. It never gets
    // shorter than the bar is wide, which is why its lower end is cut at the box below.
    const int top = box * s->scroll / (box + most), height = std::max(bar, box * box / (box + most));
    pc.Fill({r.right + 1, 0, r.right + 1 + bar, box}, kLookFace);
    pc.Fill({r.right + 1, top, r.right + 1 + bar, std::min(box, top + height)}, kLookShadow);
  }
  NoteShownText(ShownText::kLabel, windows.Text(h));
  CurrentGuiPainter().DrawText(pc, r, windows.Text(h), windows.IsEnabled(h) ? kInk : kLookGrayText, font,
                               StaticFormat(c.style));
}

// The stylus drags a scrolling text, the wheel turns it three lines a step;
// true when it was one.
bool ScrollStatic(WindowSystem& windows, Message& m, StaticControl& s) {
  // StaticProc offers each message of a plain text here first. Answering false for a text that
  // fits its box lets painting go on and lets taps reach the dialog.
  if ((s.style & kStaticScroll) == 0 || s.MaxScroll() <= 0) return false;
  if (m.code == kMsgMouseWheel) {
    // The wheel steps are signed but travel in an unsigned wparam, hence the cast back. A positive
    // step lowers the offset, showing earlier lines; the clamp stops at both ends of the text.
    const int steps = static_cast<int>(static_cast<intptr_t>(m.wparam));
    const int scroll = std::clamp(s.scroll - steps * 3 * dialog_detail::FontHeight(windows), 0, s.MaxScroll());
    if (scroll != s.scroll) windows.Invalidate(m.window);
    s.scroll = scroll;
    return true;
  }
  const Point p = UnpackPoint(m.lparam);
  if (m.code == kMsgButtonDown) {
    // A dragY of 0 or more marks a drag under way; the release sets it back to -1. The capture
    // keeps the moves coming when the stylus leaves the box.
    s.dragY = p.y;
    s.dragScroll = s.scroll;
    windows.SetCapture(m.window);
  } else if (m.code == kMsgMouseMove && s.dragY >= 0) {
    // Counted from where the drag began, not from the last move, so clamping at an end adds up no
    // error. Pressed at y 80 with offset 50 and moved to y 60, the offset is 50 - (60 - 80) = 70.
    const int scroll = std::clamp(s.dragScroll - (p.y - s.dragY), 0, s.MaxScroll());
    if (scroll != s.scroll) windows.Invalidate(m.window);
    s.scroll = scroll;
  } else if (m.code == kMsgButtonUp && s.dragY >= 0) {
    s.dragY = -1;
    windows.ReleaseCapture();
  } else {
    // Painting, keys, and moves or releases without a drag go back to StaticProc.
    return false;
  }
  return true;
}

// What an edit shows: its text (a star per character of a password), the box it
// is drawn in, and the first character shown (a text wider than the box scrolls
// so the caret shows). Offsets are bytes of the text shown, on character
// boundaries.
struct EditView {
  // text must stay declared before caret: members are initialised in declaration order, and caret
  // is computed from text.
  std::string text;
  size_t caret;
  Rect inner;
  size_t first = 0;
  int height;
  bool password;

  EditView(const WindowSystem& windows, WinHandle h, const EditControl& e)
      : text(windows.Text(h)), caret(e.Caret(text)), height(dialog_detail::FontHeight(windows)),
        password((e.style & kEditPassword) != 0) {
    const int s = windows.Screen().ShellScale();
    const Rect r = windows.ClientRect(h);
    inner = {r.left + 3 * s, r.top, r.right - 3 * s, r.bottom};
    // The caret is counted in characters before the stars replace the text, because a star is one
    // byte where a character may be several. For "é1" with the caret after the é, byte offset 2
    // becomes 1 and the text becomes "**".
    if (password) {
      caret = Utf8Length(std::string_view(text).substr(0, caret));
      text.assign(Utf8Length(text), '*');
    }
    GuiPainter& painter = CurrentGuiPainter();
    // Characters are dropped from the left until the stretch up to the caret fits. The result is
    // not stored in the control, so painting and hit testing each work it out from the same text
    // and caret.
    while (first < caret && painter.TextWidth(text.substr(first, caret - first), height) > inner.Width())
      first = Utf8Next(text.data(), text.size(), first);
  }
  int CaretX() const { return inner.left + CurrentGuiPainter().TextWidth(text.substr(first, caret - first), height); }
  // The caret place nearest to x.
  size_t At(int x) const { return first + CurrentGuiPainter().CaretAt(text.substr(first), height, x - inner.left); }
  // The offset in the edit's own text of an offset in the text shown.
  size_t InText(const std::string& own, size_t shown) const {
    // With stars, an offset in the shown text is a count of characters, so it is turned back into
    // bytes of the real text: in "é1" the place after the first star is byte 2.
    return password ? EditControl::CharsBytes(own, shown) : shown;
  }
};

void PaintEdit(WindowSystem& windows, WinHandle h, const EditControl& e) {
  const PaintContext pc = windows.BeginPaint(h);
  const int s = windows.Screen().ShellScale();
  const Rect r = windows.ClientRect(h);
  // Affects the background alone: a read-only edit gets the grey face but keeps ink-coloured text
  // as long as its window is enabled.
  const bool enabled = windows.IsEnabled(h) && (e.style & kEditReadOnly) == 0;
  pc.Fill(r, enabled ? kPaper : kLookFace);
  PlainGuiPainter::Frame(pc, r, kLookShadow, kLookShadow);
  const EditView view(windows, h, e);
  const bool focused = windows.Focus() == h;
  // The selection shows while the edit has the focus. An empty text shows the caret instead, since
  // there is nothing to mark.
  const bool marked = focused && e.allSelected && !view.text.empty();
  if (marked) {
    const int w = CurrentGuiPainter().TextWidth(view.text.substr(view.first), view.height);
    pc.Fill({view.inner.left, r.top + 2 * s, std::min(view.inner.right, view.inner.left + w), r.bottom - 2 * s},
            kLookHighlight);
  }
  CurrentGuiPainter().DrawText(pc, view.inner, view.text.substr(view.first),
                               marked ? kLookLight : (windows.IsEnabled(h) ? kInk : kLookGrayText), view.height,
                               kTextLeft | kTextVCenter | kTextSingleLine);
  if (focused && !marked) {
    // A caret behind a text that just fills the box would fall on the right edge; this keeps it
    // inside.
    const int x = std::min(view.CaretX(), view.inner.right - s);
    pc.Fill({x, r.top + 3 * s, x + s, r.bottom - 3 * s}, kInk);
  }
}

void PaintButton(WindowSystem& windows, WinHandle h, const ButtonControl& b) {
  const PaintContext pc = windows.BeginPaint(h);
  const int s = windows.Screen().ShellScale();
  const Rect r = windows.ClientRect(h);
  const bool enabled = windows.IsEnabled(h);
  const bool focused = windows.Focus() == h;
  const int height = dialog_detail::FontHeight(windows);
  GuiPainter& painter = CurrentGuiPainter();
  const std::string text = WithoutAccelerator(windows.Text(h));
  // What an owner-drawn button shows is up to the dialog, so its window text is not noted as
  // shown.
  if (b.kind != ControlKind::kOwnerDraw) NoteShownText(ShownText::kButton, text);
  switch (b.kind) {
    case ControlKind::kOwnerDraw: {
      WinHandle parent = windows.Parent(h);
      // The item and the paint context it points to live in this call, so the dialog must finish
      // drawing before its handler returns and must not keep either pointer.
      DrawItem item{windows.Id(h), h, -1, r, b.pressed, focused, !enabled, &pc};
      windows.Send(parent, kMsgDrawItem, static_cast<uintptr_t>(item.id), reinterpret_cast<intptr_t>(&item));
      return;
    }
    case ControlKind::kCheck:
    case ControlKind::kRadio: {
      // The box is 13 template pixels square and centred in height: in a client area 20 high at
      // scale 1 it starts at (20 - 13) / 2 = 3 and ends at 16.
      const int box = 13 * s;
      const int top = (r.Height() - box) / 2;
      const Rect square{r.left, top, r.left + box, top + box};
      if (b.kind == ControlKind::kCheck) {
        pc.Fill(square, b.pressed ? kLookFace : kPaper);
        PlainGuiPainter::Frame(pc, square, kInk, kInk);
        if (b.checked) PlainGuiPainter::CheckMark(pc, square, enabled ? kInk : kLookGrayText, s);
      } else {
        const Point c{square.left + box / 2, square.top + box / 2};
        // Each disc covers the middle of the one before, so the order matters. At scale 1 the
        // radii are 6, 5 and 3: an outline one pixel thick, the inside, and the dot of a checked
        // button.
        dialog_detail::Disc(pc, c, box / 2, kInk);
        dialog_detail::Disc(pc, c, box / 2 - s, b.pressed ? kLookFace : kPaper);
        if (b.checked) dialog_detail::Disc(pc, c, box / 2 - 3 * s, enabled ? kInk : kLookGrayText);
      }
      const Rect label{square.right + 4 * s, r.top, r.right, r.bottom};
      painter.DrawText(pc, label, text, enabled ? kInk : kLookGrayText, height,
                       kTextLeft | kTextVCenter | kTextSingleLine);
      if (focused) {
        // The focus line runs under the label's text and is cut at the label's right edge when the
        // text is wider.
        const int w = std::min(label.Width(), painter.TextWidth(text, height) + 2 * s);
        pc.Fill({label.left - s, r.bottom - s, label.left + w, r.bottom}, kInk);
      }
      return;
    }
    default: {
      // A pressed push button is drawn inverted, with paper-coloured text on ink. The pressed look
      // takes precedence over the grey text of a disabled one.
      pc.Fill(r, b.pressed ? kInk : kPaper);
      PlainGuiPainter::Frame(pc, r, kInk, kInk);
      if (focused) PlainGuiPainter::Frame(pc, {r.left + s, r.top + s, r.right - s, r.bottom - s}, kInk, kInk);
      painter.DrawText(pc, r, text, b.pressed ? kPaper : (enabled ? kInk : kLookGrayText), height,
                       kTextCenter | kTextVCenter | kTextSingleLine);
      return;
    }
  }
}

void PaintGroup(WindowSystem& windows, WinHandle h) {
  const PaintContext pc = windows.BeginPaint(h);
  const int s = windows.Screen().ShellScale();
  const Rect r = windows.ClientRect(h);
  const int height = dialog_detail::FontHeight(windows);
  // The frame's top edge runs through the middle of the title's line, not along the top of the
  // window.
  const int y = height / 2;
  PlainGuiPainter::Frame(pc, {r.left, y, r.right, r.bottom}, kLookShadow, kLookShadow);
  const std::string text = WithoutAccelerator(windows.Text(h));
  if (text.empty()) return;
  NoteShownText(ShownText::kLabel, text);
  GuiPainter& painter = CurrentGuiPainter();
  // The text has a margin of 2 * s on each side. The label starts 6 * s from the left, so the
  // limit of the width less 8 * s leaves at least 2 * s of frame at the right.
  const int w = std::min(painter.TextWidth(text, height) + 4 * s, r.Width() - 8 * s);
  const Rect label{r.left + 6 * s, 0, r.left + 6 * s + w, height};
  // Covers the piece of the frame behind the title, so it has to come after the frame and before
  // the text.
  pc.Fill(label, kPaper);
  painter.DrawText(pc, {label.left + 2 * s, 0, label.right, height}, text, kInk, height,
                   kTextLeft | kTextVCenter | kTextSingleLine);
}

void PaintProgress(WindowSystem& windows, WinHandle h, const ProgressBar& p) {
  const PaintContext pc = windows.BeginPaint(h);
  const int s = windows.Screen().ShellScale();
  const Rect r = windows.ClientRect(h);
  pc.Fill(r, kPaper);
  PlainGuiPainter::Frame(pc, r, kLookShadow, kLookShadow);
  const Rect inner{r.left + 2 * s, r.top + 2 * s, r.right - 2 * s, r.bottom - 2 * s};
  // SetRange keeps High above Low, which keeps this divisor from being zero. 64-bit arithmetic
  // holds the difference and the product for wide ranges. An inner width of 196 with range 0 to
  // 100 and position 25 gives 196 * 25 / 100 = 49 pixels.
  const long long span = static_cast<long long>(p.High()) - p.Low();
  const int w = static_cast<int>(inner.Width() * (static_cast<long long>(p.Pos()) - p.Low()) / span);
  pc.Fill({inner.left, inner.top, inner.left + w, inner.bottom}, kLookHighlight);
}

// What every control does with the keys a dialog takes.
bool CommonKeys(WindowSystem& windows, Message& m) {
  return m.code == kMsgKeyDown && dialog_detail::DialogKey(windows, m);
}

// An area the dialog paints: the dialog gets kMsgDrawItem with the area's
// paint context (as for an owner-drawn button).
void PaintOwnerArea(WindowSystem& windows, WinHandle h) {
  const PaintContext pc = windows.BeginPaint(h);
  // Pressed and focused are fixed at false, as this area has no pressed state and TakesFocus
  // refuses its kind. The item is valid only during the Send below.
  DrawItem item{windows.Id(h), h, -1, windows.ClientRect(h), false, false, !windows.IsEnabled(h), &pc};
  windows.Send(windows.Parent(h), kMsgDrawItem, static_cast<uintptr_t>(item.id), reinterpret_cast<intptr_t>(&item));
}

intptr_t StaticProc(WindowSystem& windows, Message& m) {
  ControlBase* c = windows.Object<ControlBase>(m.window);
  // Scrolling comes before the forwarding of taps, so a drag on a long text does not also reach
  // the dialog as a tap. Groups and owner-painted areas share this procedure but are left out by
  // the kind test.
  if (c != nullptr && c->kind == ControlKind::kStatic && ScrollStatic(windows, m, *static_cast<StaticControl*>(c)))
    return 0;
  if (m.code == kMsgPaint && c != nullptr) {
    if (c->kind == ControlKind::kGroup)
      PaintGroup(windows, m.window);
    else if (c->kind == ControlKind::kOwnerPaint)
      PaintOwnerArea(windows, m.window);
    else
      PaintStatic(windows, m.window, *c);
    return 0;
  }
  // Taps on a text go to the dialog beneath (an owner-painted body closes on a tap).
  if ((m.code == kMsgButtonDown || m.code == kMsgButtonUp) && windows.Parent(m.window) != 0) {
    // The point is moved by the static's own position so that it counts from the parent's corner:
    // with the static at (8, 28), a tap at (5, 3) arrives as (13, 31).
    const Rect r = windows.WindowRect(m.window);
    const Point p = UnpackPoint(m.lparam);
    return windows.Send(windows.Parent(m.window), m.code, m.wparam, PackPoint(p.x + r.left, p.y + r.top));
  }
  if (CommonKeys(windows, m)) return 0;
  return WindowSystem::DefaultProc(windows, m);
}

// The text is stored before the dialog is told, so a handler that reads the control gets the new
// text. The handler runs inside this call and may change or close things, so callers set
// afterCaret first and do not use the EditControl afterwards.
void EditChanged(WindowSystem& windows, WinHandle h, const std::string& text) {
  windows.SetText(h, text);
  windows.Invalidate(h);
  dialog_detail::NotifyParent(windows, h, kCommandEditChange);
}

intptr_t EditProc(WindowSystem& windows, Message& m) {
  EditControl* e = windows.Object<EditControl>(m.window);
  if (e == nullptr) return WindowSystem::DefaultProc(windows, m);
  // Guards changes of the text alone; in a read-only edit the caret still moves and the text can
  // still be selected.
  const bool writable = (e->style & kEditReadOnly) == 0;
  switch (m.code) {
    case kMsgPaint:
      PaintEdit(windows, m.window, *e);
      return 0;
    case kMsgButtonDown: {
      // Built while the caret is still at its old place, so x is measured against the scrolled
      // text as it was shown before the tap.
      const EditView view(windows, m.window, *e);
      const std::string text = windows.Text(m.window);
      // The caret is kept as the number of bytes behind it: a tap after the second letter of
      // "hello" stores 5 - 2 = 3.
      e->afterCaret = text.size() - view.InText(text, view.At(UnpackPoint(m.lparam).x));
      e->allSelected = false;
      dialog_detail::FocusWindow(windows, m.window);
      windows.Invalidate(m.window);
      return 0;
    }
    case kMsgChar: {
      // A whole character goes in, or none: controls, a code that is no
      // character, anything past the limit.
      const auto c = static_cast<char32_t>(m.wparam);
      if (!writable || !dialog_detail::Typeable(c)) return 0;
      if ((e->style & kEditNumber) != 0 && (c < '0' || c > '9')) return 0;
      std::string text = windows.Text(m.window);
      // Comes after the checks of the character, so a refused one leaves the selection alone. The
      // emptied copy cannot fail the limit test below, so the cleared flag is always followed by a
      // text change.
      if (e->allSelected) {
        text.clear();
        e->afterCaret = 0;
        e->allSelected = false;
      }
      // The limit counts characters, not bytes, so accented letters use up one each.
      if (e->limit > 0 && Utf8Length(text) >= static_cast<size_t>(e->limit)) return 0;
      std::string typed;
      AppendUtf8(typed, c);
      const size_t caret = e->Caret(text);
      text.insert(caret, typed);
      // What stood behind the caret still does: typing a two-byte é into "abcd" after the b gives
      // 6 - 2 - 2 = 2.
      e->afterCaret = text.size() - caret - typed.size();
      EditChanged(windows, m.window, text);
      return 0;
    }
    case kMsgKeyDown: {
      // The dialog's keys go first, so Enter, Escape and Tab do not reach the editing below when
      // the edit is in a dialog.
      if (CommonKeys(windows, m)) return 0;
      std::string text = windows.Text(m.window);
      // Ctrl+A selects the whole text, so that what is typed next replaces it;
      // Home and End put the caret at the start or the end (the selection ends).
      if (m.wparam == 'A' && windows.IsKeyDown(kKeyControl)) {
        e->SelectAll(windows, m.window);
        return 0;
      }
      if (m.wparam == kKeyHome || m.wparam == kKeyEnd) {
        e->allSelected = false;
        e->afterCaret = m.wparam == kKeyHome ? text.size() : 0;
        windows.Invalidate(m.window);
        return 0;
      }
      if (e->allSelected) {
        // An arrow ends the selection at its side; Back and Delete take it all.
        const bool erase = writable && (m.wparam == kKeyBack || m.wparam == kKeyDelete);
        if (m.wparam != kKeyLeft && m.wparam != kKeyRight && !erase) return 0;
        e->allSelected = false;
        // Left goes to the start. Right goes to the end, and 0 also suits the empty text after an
        // erase.
        e->afterCaret = m.wparam == kKeyLeft ? text.size() : 0;
        if (erase) EditChanged(windows, m.window, std::string());
        else windows.Invalidate(m.window);
        return 0;
      }
      // The caret steps, and Back and Delete take, one character at a time.
      const size_t caret = e->Caret(text);
      // Both neighbours are byte offsets of whole characters. In "aéb" with the caret after the é,
      // caret is 3 and before is 1, so Back removes two bytes and leaves afterCaret at 2 - 1 = 1.
      const size_t before = Utf8Previous(text.data(), text.size(), caret);
      const size_t after = Utf8Next(text.data(), text.size(), caret);
      switch (m.wparam) {
        case kKeyLeft:
          e->afterCaret = text.size() - before;
          windows.Invalidate(m.window);
          break;
        case kKeyRight:
          e->afterCaret = text.size() - after;
          windows.Invalidate(m.window);
          break;
        case kKeyBack:
          if (!writable || caret == 0) break;
          text.erase(before, caret - before);
          e->afterCaret = text.size() - before;
          EditChanged(windows, m.window, text);
          break;
        case kKeyDelete:
          if (!writable || caret == text.size()) break;
          text.erase(caret, after - caret);
          // The size is already the shortened one, so the caret keeps its distance from the start.
          e->afterCaret = text.size() - caret;
          EditChanged(windows, m.window, text);
          break;
        default:
          break;
      }
      return 0;
    }
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

// A button directly in a dialog's client window goes through Dialog::Press, which also toggles a
// check box or checks a radio button before the command is sent. With another parent, that parent
// gets the bare click and no check state changes here.
void Click(WindowSystem& windows, WinHandle h) {
  if (Dialog* d = DialogOf(windows, h); d != nullptr && windows.Parent(h) == d->Handle())
    d->Press(windows.Id(h));
  else
    dialog_detail::NotifyParent(windows, h, kCommandClicked);
}

intptr_t ButtonProc(WindowSystem& windows, Message& m) {
  ButtonControl* b = windows.Object<ButtonControl>(m.window);
  if (b == nullptr) return WindowSystem::DefaultProc(windows, m);
  switch (m.code) {
    case kMsgPaint:
      PaintButton(windows, m.window, *b);
      return 0;
    case kMsgButtonDown:
    case kMsgButtonDoubleClick:
      dialog_detail::FocusWindow(windows, m.window);
      // With the capture the button keeps getting moves outside its area, so it can pop up when
      // the stylus slides off and go down again when it returns.
      windows.SetCapture(m.window);
      b->pressed = true;
      windows.Invalidate(m.window);
      return 0;
    case kMsgMouseMove:
      if (windows.Capture() == m.window) {
        const bool inside = windows.ClientRect(m.window).Contains(UnpackPoint(m.lparam));
        if (inside != b->pressed) {
          b->pressed = inside;
          windows.Invalidate(m.window);
        }
      }
      return 0;
    case kMsgButtonUp: {
      // A release without the capture belongs to a press that began elsewhere and must not click.
      if (windows.Capture() != m.window) return 0;
      windows.ReleaseCapture();
      const bool inside = windows.ClientRect(m.window).Contains(UnpackPoint(m.lparam));
      b->pressed = false;
      windows.Invalidate(m.window);
      // The click comes last, after the capture is released and the pressed look is gone: its
      // handler may end the dialog, so b is not used after it.
      if (inside) Click(windows, m.window);
      return 0;
    }
    case kMsgKeyDown:
      if (CommonKeys(windows, m)) return 0;
      // The repeat bit marks a key held down; without this test, holding Space would toggle a
      // check box over and over.
      if (m.wparam == kKeySpace && (m.lparam & kKeyRepeatBit) == 0) Click(windows, m.window);
      return 0;
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

intptr_t ProgressProc(WindowSystem& windows, Message& m) {
  ProgressBar* p = windows.Object<ProgressBar>(m.window);
  if (m.code == kMsgPaint && p != nullptr) {
    PaintProgress(windows, m.window, *p);
    return 0;
  }
  return WindowSystem::DefaultProc(windows, m);
}

}  // namespace

// Drops each '&' and copies the character behind it as it is, so a doubled one yields a single
// '&': "Save && E&xit" becomes "Save & Exit". One at the very end is dropped. Going byte by byte
// suits UTF-8, where '&' is never part of a longer character.
std::string WithoutAccelerator(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out += text[i];
  }
  return out;
}

// An empty text does not count as selected, so the next key is handled as ordinary editing. The
// caret goes to the end.
void EditControl::SelectAll(WindowSystem& windows, WinHandle h) {
  allSelected = !windows.Text(h).empty();
  afterCaret = 0;
  windows.Invalidate(h);
}

// Turns the distance from the end into an offset from the start. The distance is limited to the
// size because the text can be replaced by a shorter one: with afterCaret 5 and "abc" the caret is
// at 0. A distance of 0 stays at the end whatever text is set.
size_t EditControl::Caret(const std::string& text) const {
  return Utf8CutBytes(text.data(), text.size(), text.size() - std::min(afterCaret, text.size()));
}

// Stops at the end of the text when it has fewer characters than asked for.
size_t EditControl::CharsBytes(const std::string& text, size_t chars) {
  size_t pos = 0;
  for (; chars > 0 && pos < text.size(); --chars) pos = Utf8Next(text.data(), text.size(), pos);
  return pos;
}

// Takes the width and gives the height in template pixels, but measures at the screen's real font
// size so that lines break as they will when drawn. The answer is at least one font height, even
// for an empty text.
int WrappedTextHeight(const WindowSystem& windows, const std::string& text, int width) {
  const int s = windows.Screen().ShellScale();
  return std::max(kDialogFontHeight,
                  CurrentGuiPainter().TextHeight(text, kDialogFontHeight * s, width * s, kTextWrap) / s);
}

// How far a scrolling text can be shifted: its wrapped height less the box's, so 300 in a box of
// 100 gives 200. The width leaves out the bar and a one-pixel gap, as PaintStatic does when it
// draws the bar. It is 0 for a text that fits, one without the scroll style, and a control not yet
// tied to a window system.
int StaticControl::MaxScroll() const {
  if ((style & kStaticScroll) == 0 || windows == nullptr) return 0;
  const Rect r = windows->ClientRect(handle);
  const int bar = 3 * windows->Screen().ShellScale();
  const int height = CurrentGuiPainter().TextHeight(windows->Text(handle), dialog_detail::FontHeight(*windows),
                                                    r.Width() - bar - 1, StaticFormat(style));
  return std::max(0, height - r.Height());
}

// Names the kinds that refuse the focus; a kind added later takes it unless it is listed here.
bool ControlBase::TakesFocus() const {
  switch (kind) {
    case ControlKind::kStatic:
    case ControlKind::kGroup:
    case ControlKind::kProgress:
    case ControlKind::kOwnerPaint:
      return false;
    default:
      return true;
  }
}

// An empty or reversed range becomes one step wide, so SetRange(5, 5) gives 5 to 6; PaintProgress
// divides by the width of the range. The position is pulled into the new range.
void ProgressBar::SetRange(int low, int high) {
  low_ = low;
  high_ = high > low ? high : low + 1;
  pos_ = std::clamp(pos_, low_, high_);
  if (windows != nullptr) windows->Invalidate(handle);
}

void ProgressBar::SetPos(int pos) {
  pos = std::clamp(pos, low_, high_);
  // Compared after clamping, so repeated calls beyond an end cause no repaint.
  if (pos == pos_) return;
  pos_ = pos;
  if (windows != nullptr) windows->Invalidate(handle);
}

namespace dialog_detail {

// Control classes have to be registered through here: one given to the window system directly is
// unknown to AsControl. The inner block releases the lock before the window system is called.
void RegisterControlClass(WindowSystem& windows, const WindowClass& windowClass) {
  {
    std::lock_guard<std::mutex> lock(ClassMutex());
    ControlClasses().insert(windowClass.name);
  }
  windows.RegisterClass(windowClass);
}

// Gives null for a window whose class is not a registered control class, so a client or frame
// window's object is not mistaken for a ControlBase.
ControlBase* AsControl(WindowSystem& windows, WinHandle window) {
  {
    std::lock_guard<std::mutex> lock(ClassMutex());
    if (ControlClasses().count(windows.ClassName(window)) == 0) return nullptr;
  }
  return windows.Object<ControlBase>(window);
}

// Has to run before MakeControl, which creates windows of these classes. Statics and buttons pass
// kPaper where the others pass -1: a static's text and a check box are drawn without filling the
// area first, whereas edits and progress bars fill their whole rectangle.
void RegisterControlClasses(WindowSystem& windows) {
  RegisterControlClass(windows, {StaticControl::kClassName, StaticProc, 0, kPaper});
  RegisterControlClass(windows, {EditControl::kClassName, EditProc, 0, -1});
  RegisterControlClass(windows, {ButtonControl::kClassName, ButtonProc, 0, kPaper});
  RegisterControlClass(windows, {ProgressBar::kClassName, ProgressProc, 0, -1});
  RegisterControlClass(windows, {ListView::kClassName, ListView::Proc, kClassDoubleClicks, -1});
  RegisterControlClass(windows, {ComboBox::kClassName, ComboBox::Proc, 0, -1});
  RegisterControlClass(windows, {TreeView::kClassName, TreeView::Proc, kClassDoubleClicks, -1});
  RegisterControlClass(windows, {ListBox::kClassName, ListBox::Proc, kClassDoubleClicks, -1});
}

WinHandle MakeControl(WindowSystem& windows, WinHandle client, const ControlTemplate& c, int scale) {
  // Template pixels become screen pixels: at scale 2, {8, 28, 192, 48} becomes {16, 56, 384, 96}.
  // A caller whose rectangle is already in screen pixels has to pass a scale of 1.
  const Rect r{c.rect.left * scale, c.rect.top * scale, c.rect.right * scale, c.rect.bottom * scale};
  uint32_t style = kStyleChild;
  if ((c.style & kControlHidden) == 0) style |= kStyleVisible;
  if ((c.style & kControlDisabled) != 0) style |= kStyleDisabled;
  std::shared_ptr<ControlBase> object;
  const char* cls = StaticControl::kClassName;
  switch (c.kind) {
    case ControlKind::kEdit: {
      auto e = std::make_shared<EditControl>();
      e->limit = c.limit;
      object = e;
      cls = EditControl::kClassName;
      break;
    }
    case ControlKind::kButton:
    case ControlKind::kCheck:
    case ControlKind::kRadio:
    case ControlKind::kOwnerDraw:
      object = std::make_shared<ButtonControl>();
      cls = ButtonControl::kClassName;
      break;
    case ControlKind::kProgress:
      object = std::make_shared<ProgressBar>();
      cls = ProgressBar::kClassName;
      break;
    case ControlKind::kListView:
      object = std::make_shared<ListView>();
      cls = ListView::kClassName;
      break;
    case ControlKind::kTreeView:
      object = std::make_shared<TreeView>();
      cls = TreeView::kClassName;
      break;
    case ControlKind::kListBox:
      object = std::make_shared<ListBox>();
      cls = ListBox::kClassName;
      break;
    case ControlKind::kComboList:
    case ControlKind::kComboEdit: {
      auto combo = std::make_shared<ComboBox>();
      combo->LimitText(c.limit);
      object = combo;
      cls = ComboBox::kClassName;
      break;
    }
    default:
      // Statics, groups and owner-painted areas end up here and keep the static class set above;
      // StaticProc tells them apart by kind.
      object = std::make_shared<StaticControl>();
      break;
  }
  object->kind = c.kind;
  object->style = c.style;
  object->windows = &windows;
  // Made hidden, given its object, then shown: its first messages find the object.
  const WinHandle h = windows.CreateWindow(cls, c.text, style & ~kStyleVisible, r, client, c.id);
  if (h == 0) return 0;
  // The handle is stored before the window is shown, because painting a scrolling text calls
  // MaxScroll, which looks up the text and size by this handle.
  object->handle = h;
  windows.SetObject(h, object);
  if ((style & kStyleVisible) != 0) windows.ShowWindow(h, true);
  return h;
}

void FocusWindow(WindowSystem& windows, WinHandle window) {
  const WinHandle old = windows.SetFocus(window);
  // Nothing to redraw, and a list view is not told again, when the window already had the focus.
  if (old == window) return;
  // There may have been no focused window, or it may be gone. Both windows are repainted because
  // controls draw their focus mark or caret according to who has the focus.
  if (windows.IsWindow(old)) windows.Invalidate(old);
  windows.Invalidate(window);
  if (windows.ClassName(window) == ListView::kClassName) {
    const std::shared_ptr<void> keep = windows.ObjectShare(window);  // the notice may destroy the list
    windows.Object<ListView>(window)->FocusGained();
  }
}

// True means the key was used up and the control must do nothing more with it. The commands sent
// here run the dialog's procedure, which may close the dialog, so callers return at once.
bool DialogKey(WindowSystem& windows, const Message& m) {
  if (m.code != kMsgKeyDown) return false;
  // A control outside a dialog keeps all its keys.
  Dialog* d = DialogOf(windows, m.window);
  if (d == nullptr) return false;
  switch (m.wparam) {
    case kKeyReturn:
      // A push button with the focus is the one Enter presses (a person who
      // tabbed to No means No); elsewhere Enter is OK.
      if (const ButtonControl* b = windows.ClassName(m.window) == ButtonControl::kClassName
                                       ? windows.Object<ButtonControl>(m.window)
                                       : nullptr;
          b != nullptr && b->kind == ControlKind::kButton && windows.IsVisible(m.window)) {
        Click(windows, m.window);
        return true;
      }
      // Check boxes, radio buttons and owner-drawn buttons arrive here too, as the test above
      // accepts only a visible push button.
      d->Command(kIdOk);
      return true;
    case kKeyEscape:
      d->Command(kIdCancel);
      return true;
    case kKeyTab:
      d->MoveFocus(windows.IsKeyDown(kKeyShift));
      return true;
    default:
      return false;
  }
}

// Refuses control codes below 0x20 and from 0x7F to 0x9F, surrogate halves, and values beyond
// Unicode's last code point, so AppendUtf8 gets only codes that UTF-8 can express. Escape (0x1B)
// is refused; é (0xE9) passes.
bool Typeable(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF;
}

// The id travels in the low 16 bits of wparam and the code above it, as CommandId and CommandCode
// read them: id 1038 with code 0x300 is 0x0300040E. The control's handle goes in lparam.
void NotifyParent(WindowSystem& windows, WinHandle control, int code) {
  const WinHandle parent = windows.Parent(control);
  if (parent != 0)
    windows.Send(parent, kMsgCommand, PackCommand(windows.Id(control), code), static_cast<intptr_t>(control));
}

// Fills a circle row by row, 2 * r pixels across, with c at the corner between the four middle
// pixels. For r = 2 the limit is 16 and the rows come out 2, 4, 4 and 2 pixels wide. A radius of 0
// or less draws nothing, which small radio buttons can rely on.
void Disc(const PaintContext& pc, Point c, int r, uint16_t colour) {
  if (r <= 0) return;
  for (int dy = -r; dy < r; ++dy) {
    // Pixel centres inside the circle: (dx + 0.5)^2 + (dy + 0.5)^2 <= r^2, in quarters.
    int half = 0;
    while ((2 * half + 1) * (2 * half + 1) + (2 * dy + 1) * (2 * dy + 1) <= 4 * r * r) ++half;
    if (half > 0) pc.Fill({c.x - half, c.y + dy, c.x + half, c.y + dy + 1}, colour);
  }
}

int FontHeight(const WindowSystem& windows) { return kDialogFontHeight * windows.Screen().ShellScale(); }

// Gives a copy of the context that draws only inside windowRect. The rectangle is shifted by the
// origin to match the clip rectangles; pieces that do not meet it are dropped, and the origin
// stays, so drawing coordinates keep their meaning.
PaintContext ClippedTo(const PaintContext& pc, const Rect& windowRect) {
  PaintContext out = pc;
  const Rect limit = windowRect.Offset(pc.origin.x, pc.origin.y);
  out.clipRects.clear();
  for (const Rect& c : pc.clipRects)
    if (const Rect part = c.Intersect(limit); !part.IsEmpty()) out.clipRects.push_back(part);
  return out;
}

// The place that keeps sorted rows sorted, behind rows of equal text: "b" into "a", "b", "b", "c"
// gives 3. The rows must already be in this order. It compares bytes, so "Z" sorts before "a",
// unlike the caseless FindExact.
int StringRows::SortedIndex(const std::string& text) const {
  return static_cast<int>(
      std::upper_bound(rows_.begin(), rows_.end(), text, [](const std::string& t, const Row& r) { return t < r.text; }) -
      rows_.begin());
}

// An index out of range, such as -1, appends. The selection follows its row: with row 2 selected,
// inserting at 1 makes it 3. The index actually used is returned.
int StringRows::Insert(int index, const std::string& text) {
  if (index < 0 || index > Count()) index = Count();
  rows_.insert(rows_.begin() + index, Row{text, 0});
  if (selected >= index) ++selected;
  return index;
}

// wasSelected tells the caller that the selection went with the row, leaving selected at -1.
// Deleting an earlier row moves the selection down by one so that it stays on the same text.
bool StringRows::Delete(int index, bool& wasSelected) {
  wasSelected = false;
  if (index < 0 || index >= Count()) return false;
  rows_.erase(rows_.begin() + index);
  if (selected == index) {
    selected = -1;
    wasSelected = true;
  } else if (selected > index) {
    --selected;
  }
  return true;
}

std::string StringRows::Text(int index) const {
  return index >= 0 && index < Count() ? rows_[static_cast<size_t>(index)].text : std::string();
}

bool StringRows::SetData(int index, intptr_t data) {
  if (index < 0 || index >= Count()) return false;
  rows_[static_cast<size_t>(index)].data = data;
  return true;
}

// 0 stands both for a row that was given no data and for an index out of range.
intptr_t StringRows::Data(int index) const {
  return index >= 0 && index < Count() ? rows_[static_cast<size_t>(index)].data : 0;
}

// Finds the first row equal but for the case of ASCII letters: "KM" matches "km". Bytes of 128 and
// above must be identical, which keeps std::tolower away from parts of UTF-8 characters, so "Öl"
// does not match "öl".
int StringRows::FindExact(const std::string& text) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& t = rows_[static_cast<size_t>(i)].text;
    if (t.size() != text.size()) continue;
    bool same = true;
    for (size_t k = 0; k < t.size() && same; ++k) {
      const auto x = static_cast<unsigned char>(t[k]), y = static_cast<unsigned char>(text[k]);
      same = x == y || (x < 128 && y < 128 && std::tolower(x) == std::tolower(y));
    }
    if (same) return i;
  }
  return -1;
}

// The last useful top row is count - fit, which fills the view to its foot: 20 rows with 8 fitting
// allow 0 to 12. When all rows fit it is 0. True means the view moved and needs painting.
bool RowScroll::Clamp(int count, int fit) {
  const int old = top;
  top = std::clamp(top, 0, std::max(0, count - fit));
  return top != old;
}

// Moves by the least that shows the row: with 20 rows, 8 fitting and top at 0, row 10 sets top to
// 3 and becomes the last one shown. A row of -1 ends at 0 through Clamp.
bool RowScroll::EnsureVisible(int row, int count, int fit) {
  const int old = top;
  if (row < top) top = row;
  else if (fit > 0 && row >= top + fit) top = row - fit + 1;
  Clamp(count, fit);
  return top != old;
}

// The thumb's length is the visible share of the rows, at least the bar's thickness so that it can
// be grabbed. For a bar 10 wide and 200 tall, 20 rows, 8 fitting and top 6, it is 80 long and
// starts at 120 * 6 / 12 = 60. It fills the bar when all rows fit.
Rect RowScroll::Thumb(const Rect& bar, int count, int fit) const {
  const int span = horizontal ? bar.Width() : bar.Height();
  const int thickness = horizontal ? bar.Height() : bar.Width();
  if (count <= fit || count <= 0) return bar;
  const int length = std::max(thickness, static_cast<int>(static_cast<long long>(span) * fit / count));
  const int travel = span - length;
  const int offset = static_cast<int>(static_cast<long long>(travel) * top / std::max(1, count - fit));
  if (horizontal) return {bar.left + offset, bar.top, bar.left + offset + length, bar.bottom};
  return {bar.left, bar.top + offset, bar.right, bar.top + offset + length};
}

void RowScroll::Paint(const PaintContext& pc, const Rect& bar, int count, int fit) const {
  pc.Fill(bar, kLookChecked);
  const Rect thumb = Thumb(bar, count, fit);
  pc.Fill(thumb, kLookFace);
  PlainGuiPainter::Frame(pc, thumb, kLookLight, kLookShadow);
}

// Turns presses and drags on the bar into a new top row and returns whether it changed, so the
// caller knows to repaint.
bool RowScroll::Stylus(uint32_t code, Point p, const Rect& bar, int count, int fit) {
  const int old = top;
  const Rect thumb = Thumb(bar, count, fit);
  // Positions along the bar.
  const int at = horizontal ? p.x : p.y;
  const int thumbStart = horizontal ? thumb.left : thumb.top;
  if (code == kMsgButtonDown || code == kMsgButtonDoubleClick) {
    if (thumb.Contains(p)) {
      dragging = true;
      // Remembers where the thumb was gripped; without it the thumb would jump to put its start
      // under the stylus on the first move.
      dragOffset = at - thumbStart;
    } else {
      // A press beside the thumb turns a page less one row, 7 when 8 fit, so one row stays in view
      // as a landmark; it moves at least one row.
      top += at < thumbStart ? -std::max(1, fit - 1) : std::max(1, fit - 1);
    }
  } else if (code == kMsgMouseMove && dragging) {
    const int travel = horizontal ? bar.Width() - thumb.Width() : bar.Height() - thumb.Height();
    const int barStart = horizontal ? bar.left : bar.top;
    // Reverses Thumb's sum: with 120 of travel, 12 rows to scroll, a grip of 5 and the stylus 95
    // along the bar, top is 90 * 12 / 120 = 9. Travel is 0 when the thumb fills the bar, and then
    // there is nothing to divide by.
    if (travel > 0)
      top = static_cast<int>(static_cast<long long>(at - dragOffset - barStart) * (count - fit) / travel);
  } else if (code == kMsgButtonUp) {
    dragging = false;
  }
  // Paging and dragging can both run past either end; top is brought back into range before it is
  // compared.
  Clamp(count, fit);
  return top != old;
}

}  // namespace dialog_detail

}  // namespace platform
