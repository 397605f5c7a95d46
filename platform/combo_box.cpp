// The combo box: its rows, its face, its drop-down list (a popup window that
// holds the stylus while open) and the typing of an editable one.
#include "platform/combo_box.h"

#include <algorithm>

#include "platform/codepage.h"

namespace platform {

namespace {

// The class name is tested before the object is taken as a ComboBox, because windows of other
// classes hold other types: the drop-down list's object is a WinHandle.
ComboBox* ComboOf(WindowSystem& windows, WinHandle combo) {
  return windows.ClassName(combo) == ComboBox::kClassName ? windows.Object<ComboBox>(combo) : nullptr;
}

}  // namespace

void ComboBox::ResetContent() {
  // Closes the list first, so that no popup is left open over rows that are gone.
  ShowDropDown(false);
  allSelected_ = false;
  rows_.Clear();
  // The edit of an editable combo empties with the rows.
  windows->SetText(handle, "");
  Changed();
}

// Returns the row the text ended up in, which in a sorted combo is usually not the last one.
int ComboBox::AddString(const std::string& text) {
  return InsertString((style & kListSort) != 0 ? rows_.SortedIndex(text) : Count(), text);
}

int ComboBox::InsertString(int index, const std::string& text) {
  // The index may come back different from the one asked for, so callers should go by the returned
  // value.
  index = rows_.Insert(index, text);
  if (list_ != 0) windows->Invalidate(list_);
  return index;
}

bool ComboBox::DeleteString(int index) {
  bool wasSelected = false;
  if (!rows_.Delete(index, wasSelected)) return false;
  if (wasSelected) {
    // A list combo shows only its selected row, so its text goes with that row; an editable combo
    // keeps its text as the user's own.
    if (kind == ControlKind::kComboList) windows->SetText(handle, "");
    Changed();
  }
  if (list_ != 0) {
    // The open list keeps its highlight on the same row, and closes once empty.
    if (hot_ == index) hot_ = -1;
    else if (hot_ > index) --hot_;
    // The scroll position is checked against the new count, as the list may now be too short for
    // the old top row.
    scroll_.Clamp(Count(), std::min(kDropRows, Count()));
    if (Count() == 0) ShowDropDown(false);
    else windows->Invalidate(list_);
  }
  return true;
}

std::string ComboBox::ItemText(int index) const { return rows_.Text(index); }
bool ComboBox::SetItemData(int index, intptr_t data) { return rows_.SetData(index, data); }
intptr_t ComboBox::ItemData(int index) const { return rows_.Data(index); }
int ComboBox::FindStringExact(const std::string& text) const { return rows_.FindExact(text); }

// An index out of range clears the selection. That blanks a list combo but leaves the text of an
// editable one alone. The parent is not notified here; Pick and the key handling do that when the
// user caused the change.
void ComboBox::SetCurSel(int index) {
  if (index < -1 || index >= Count()) index = -1;
  rows_.selected = index;
  allSelected_ = false;
  if (index >= 0 || kind == ControlKind::kComboList) windows->SetText(handle, ItemText(index));
  Changed();
}

std::string ComboBox::Text() const { return windows->Text(handle); }

void ComboBox::Changed() {
  // Redraws the face only; an open list is invalidated separately through list_. Without a window
  // there is nothing to redraw.
  if (windows != nullptr && handle != 0) windows->Invalidate(handle);
}

// Painting, the popup's height and the stylus hit test share this value, so a tap lands on the row
// that was drawn there.
int ComboBox::RowHeight() const { return 18 * windows->Screen().ShellScale(); }

void ComboBox::ShowDropDown(bool show) {
  // Asking for the state already in force does nothing, so Pick, ResetContent and the destroy
  // handler can close the list without checking first.
  if (show == IsDroppedDown() || windows == nullptr) return;
  if (!show) {
    const WinHandle list = list_;
    // Cleared before the popup is torn down: messages that reach it during the teardown no longer
    // match list_ in ListProc and get the default handling.
    list_ = 0;
    // Releases the stylus only if the list still holds it, so a capture taken since by another
    // window stays in place.
    if (windows->Capture() == list) windows->ReleaseCapture();
    windows->DestroyWindow(list);
    Changed();
    return;
  }
  // A combo without rows does not open, so callers must check IsDroppedDown afterwards instead of
  // assuming success.
  if (Count() == 0) return;
  const Rect face = windows->ScreenRect(handle);
  const int shown = std::min(kDropRows, Count());
  // The 2 is the one-pixel frame above and below the rows: three rows at scale 1 give 3 * 18 + 2 =
  // 56.
  const int height = shown * RowHeight() + 2;
  const ScreenModel& screen = windows->Screen();
  Rect r{face.left, face.bottom, face.right, face.bottom + height};
  // Opens upwards only when the list would pass the bottom of the screen and fits above. With a
  // screen height of 320, a face from 290 to 310 and a height of 56, it spans 234 to 290.
  if (r.bottom > screen.height && face.top - height >= 0) r = {face.left, face.top - height, face.right, face.top};
  if (!windows->IsClassRegistered(kListClassName)) windows->RegisterClass({kListClassName, ListProc, 0, kLookLight});
  list_ = windows->CreateWindow(kListClassName, "", kStylePopup, r);
  // The popup keeps the combo's handle, not a pointer to it, so ListProc looks the combo up afresh
  // for each message and notices when it is gone.
  windows->SetObject(list_, std::make_shared<WinHandle>(handle));
  hot_ = rows_.selected;
  scroll_.top = 0;
  if (rows_.selected >= 0) scroll_.EnsureVisible(rows_.selected, Count(), shown);
  windows->ShowWindow(list_, true);
  windows->BringToTop(list_);
  // With the capture, taps outside the popup reach ListProc too, which is how a tap elsewhere
  // closes the list.
  windows->SetCapture(list_);
  Changed();
}

// Closes the list in any case; an index of -1, as when Return is pressed with no row highlighted,
// then changes nothing more.
void ComboBox::Pick(int index) {
  ShowDropDown(false);
  if (index < 0 || index >= Count()) return;
  // Compared before SetCurSel overwrites the old selection. Picking the selected row again sends
  // no notification.
  const bool changed = index != rows_.selected;
  SetCurSel(index);
  if (changed) dialog_detail::NotifyParent(*windows, handle, kCommandSelChange);
}

void ComboBox::Paint(const PaintContext& pc) {
  const int s = windows->Screen().ShellScale();
  const Rect r = windows->ClientRect(handle);
  const bool enabled = windows->IsEnabled(handle);
  const bool focused = windows->Focus() == handle;
  pc.Fill(r, enabled ? kLookLight : kLookFace);
  PlainGuiPainter::Frame(pc, r, kLookShadow, kLookShadow);
  // The arrow strip starts 14 * s from the right edge; the tap test in Proc uses the same figure,
  // so the two must change together.
  const Rect arrow{r.right - 14 * s, r.top + s, r.right - s, r.bottom - s};
  pc.Fill(arrow, IsDroppedDown() ? kLookShadow : kLookFace);
  PlainGuiPainter::Arrow(pc, {(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2 + 2 * s}, true,
                         enabled ? kLookText : kLookGrayText, s);
  const int height = dialog_detail::FontHeight(*windows);
  GuiPainter& painter = CurrentGuiPainter();
  Rect text{r.left + 3 * s, r.top + 2 * s, arrow.left - 2 * s, r.bottom - 2 * s};
  uint16_t ink = enabled ? kLookText : kLookGrayText;
  // A focused list combo shows its focus by highlighting the value; while the list is open, the
  // highlight belongs to the row there.
  if (kind == ControlKind::kComboList && focused && !IsDroppedDown()) {
    pc.Fill({text.left - s, text.top, text.right, text.bottom}, kLookHighlight);
    ink = kLookLight;
  }
  const std::string value = Text();
  const bool marked = kind == ControlKind::kComboEdit && focused && allSelected_ && !value.empty();
  if (marked) {
    pc.Fill({text.left, text.top, std::min(text.right, text.left + painter.TextWidth(value, height)), text.bottom},
            kLookHighlight);
    ink = kLookLight;
  }
  painter.DrawText(pc, text, value, ink, height, kTextLeft | kTextVCenter | kTextSingleLine);
  if (kind == ControlKind::kComboEdit && focused && !marked) {
    // The caret stands after the last character because editing happens only at the end of the
    // text. The minimum keeps it inside the field when the text is wider.
    const int x = std::min(text.left + painter.TextWidth(value, height), text.right - s);
    pc.Fill({x, r.top + 3 * s, x + s, r.bottom - 3 * s}, kLookText);
  }
}

void ComboBox::PaintList(const PaintContext& pc) {
  const int s = windows->Screen().ShellScale();
  const Rect all = windows->ClientRect(list_);
  PlainGuiPainter::Frame(pc, all, kLookText, kLookText);
  Rect rows{all.left + 1, all.top + 1, all.right - 1, all.bottom - 1};
  const int fit = std::min(kDropRows, Count());
  if (Count() > fit) {
    const Rect bar = dialog_detail::RowScroll::Bar(rows, s);
    scroll_.Paint(pc, bar, Count(), fit);
    // Narrows the rows so that they do not paint over the scroll bar.
    rows.right = bar.left;
  }
  const int height = dialog_detail::FontHeight(*windows);
  for (int i = 0; i < fit; ++i) {
    // Relies on scroll_.top staying at or below Count() - fit; otherwise the last rows drawn would
    // lie past the end.
    const int index = scroll_.top + i;
    const Rect r{rows.left, rows.top + i * RowHeight(), rows.right, rows.top + (i + 1) * RowHeight()};
    const bool hot = index == hot_;
    pc.Fill(r, hot ? kLookHighlight : kLookLight);
    CurrentGuiPainter().DrawText(pc, {r.left + 3 * s, r.top, r.right - 2 * s, r.bottom}, ItemText(index),
                                 hot ? kLookLight : kLookText, height, kTextLeft | kTextVCenter | kTextSingleLine);
  }
}

intptr_t ComboBox::ListProc(WindowSystem& windows, Message& m) {
  const WinHandle* combo = windows.Object<WinHandle>(m.window);
  ComboBox* box = combo != nullptr ? ComboOf(windows, *combo) : nullptr;
  // Also covers messages sent while CreateWindow runs, when the popup has no handle stored and
  // list_ is not yet set.
  if (box == nullptr || box->list_ != m.window) return WindowSystem::DefaultProc(windows, m);
  // Holds the combo until this call returns, as a notified parent may destroy it while its members
  // are still in use.
  const std::shared_ptr<void> keep = windows.ObjectShare(box->handle);
  const int s = windows.Screen().ShellScale();
  const Rect all = windows.ClientRect(m.window);
  const Rect rows{all.left + 1, all.top + 1, all.right - 1, all.bottom - 1};
  const int fit = std::min(kDropRows, box->Count());
  const bool hasBar = box->Count() > fit;
  const Rect bar = dialog_detail::RowScroll::Bar(rows, s);
  const Point p = UnpackPoint(m.lparam);
  // Row under the stylus, or -1 when off the rows or on the scroll bar. At scale 1 with top 3 and
  // p.y 40, (40 - 1) / 18 = 2, so row 5.
  const int at = rows.Contains(p) && (!hasBar || p.x < bar.left)
                     ? box->scroll_.top + (p.y - rows.top) / box->RowHeight()
                     : -1;
  switch (m.code) {
    case kMsgPaint:
      box->PaintList(windows.BeginPaint(m.window));
      return 0;
    case kMsgButtonDown:
    case kMsgButtonDoubleClick:
      if (!all.Contains(p)) {
        // A tap elsewhere closes the list and goes no further.
        windows.SwallowStylusUntilUp();
        box->ShowDropDown(false);
        return 0;
      }
      if (hasBar && bar.Contains(p)) {
        // From here until the stylus lifts, moves belong to the scroll bar, even if they stray
        // over the rows.
        box->scrollDrag_ = true;
        if (box->scroll_.Stylus(m.code, p, bar, box->Count(), fit)) windows.Invalidate(m.window);
        return 0;
      }
      // A press only highlights. The choice is made on lifting, so the stylus can slide to another
      // row first.
      box->hot_ = at;
      windows.Invalidate(m.window);
      return 0;
    case kMsgMouseMove:
      if (box->scrollDrag_) {
        if (box->scroll_.Stylus(m.code, p, bar, box->Count(), fit)) windows.Invalidate(m.window);
      } else if (at != box->hot_ && at >= 0) {
        box->hot_ = at;
        windows.Invalidate(m.window);
      }
      return 0;
    case kMsgButtonUp:
      if (box->scrollDrag_) {
        box->scrollDrag_ = false;
        box->scroll_.Stylus(m.code, p, bar, box->Count(), fit);
        return 0;
      }
      // Lifting off the rows picks nothing and leaves the list open.
      if (at >= 0) box->Pick(at);
      return 0;
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

intptr_t ComboBox::Proc(WindowSystem& windows, Message& m) {
  // Keeps the combo alive through the notifications below, whose receiver may destroy the window.
  const std::shared_ptr<void> keep = windows.ObjectShare(m.window);
  ComboBox* box = ComboOf(windows, m.window);
  if (box == nullptr) return WindowSystem::DefaultProc(windows, m);
  switch (m.code) {
    case kMsgPaint:
      box->Paint(windows.BeginPaint(m.window));
      return 0;
    case kMsgDestroy:
      // The list is a popup window of its own, so it has to be closed explicitly when its combo
      // goes.
      box->ShowDropDown(false);
      return 0;
    case kMsgButtonDown:
    case kMsgButtonDoubleClick: {
      box->allSelected_ = false;
      dialog_detail::FocusWindow(windows, m.window);
      const int s = windows.Screen().ShellScale();
      const Rect r = windows.ClientRect(m.window);
      // An editable combo drops its list from the arrow only; a list from anywhere.
      if (box->kind == ControlKind::kComboList || UnpackPoint(m.lparam).x >= r.right - 14 * s) {
        box->ShowDropDown(!box->IsDroppedDown());
        // Tested again after the toggle: the parent hears only of a list that really opened, not
        // of a closing or an empty one.
        if (box->IsDroppedDown()) dialog_detail::NotifyParent(windows, m.window, kCommandComboDropDown);
      }
      return 0;
    }
    case kMsgKeyDown: {
      // An open list takes all keys, so Escape and Return act on it and do not reach the dialog
      // through DialogKey.
      if (box->IsDroppedDown()) {
        if (m.wparam == kKeyEscape) box->ShowDropDown(false);
        if (m.wparam == kKeyReturn) box->Pick(box->hot_);
        if ((m.wparam == kKeyDown || m.wparam == kKeyUp) && box->Count() > 0) {
          // With no highlight (-1), Down gives 0 and Up gives -2, which is clamped to 0, so both
          // start at the first row.
          box->hot_ = std::clamp(box->hot_ + (m.wparam == kKeyDown ? 1 : -1), 0, box->Count() - 1);
          box->scroll_.EnsureVisible(box->hot_, box->Count(), std::min(kDropRows, box->Count()));
          windows.Invalidate(box->list_);
        }
        return 0;
      }
      if (dialog_detail::DialogKey(windows, m)) return 0;
      const bool editable = box->kind == ControlKind::kComboEdit;
      if (editable && m.wparam == 'A' && windows.IsKeyDown(kKeyControl)) {
        box->allSelected_ = !box->Text().empty();
        box->Changed();
        return 0;
      }
      if (editable && box->allSelected_ && (m.wparam == kKeyBack || m.wparam == kKeyDelete)) {
        windows.SetText(m.window, "");
        box->allSelected_ = false;
        // Edited text no longer stands for a row. Clearing the selection also makes a later pick
        // of the same row count as a change.
        box->rows_.selected = -1;
        box->Changed();
        dialog_detail::NotifyParent(windows, m.window, kCommandComboEditChange);
        return 0;
      }
      if (m.wparam == kKeyDown || m.wparam == kKeyUp || m.wparam == kKeyLeft || m.wparam == kKeyRight ||
          m.wparam == kKeyHome || m.wparam == kKeyEnd)
        box->allSelected_ = false;
      if ((m.wparam == kKeyDown || m.wparam == kKeyUp) && box->Count() > 0) {
        const int next = std::clamp(box->rows_.selected + (m.wparam == kKeyDown ? 1 : -1), 0, box->Count() - 1);
        // At the first or last row the clamp returns the same index, and the parent is not
        // notified.
        if (next != box->rows_.selected) {
          box->SetCurSel(next);
          dialog_detail::NotifyParent(windows, m.window, kCommandSelChange);
        }
        return 0;
      }
      if (m.wparam == kKeyBack && box->kind == ControlKind::kComboEdit) {
        std::string text = box->Text();
        if (text.empty()) return 0;
        // Removes one whole character, not one byte: 61 E2 82 AC shrinks from 4 bytes to 1.
        text.resize(Utf8Previous(text.data(), text.size(), text.size()));
        windows.SetText(m.window, text);
        box->rows_.selected = -1;
        box->Changed();
        dialog_detail::NotifyParent(windows, m.window, kCommandComboEditChange);
      }
      return 0;
    }
    case kMsgChar: {
      const auto c = static_cast<char32_t>(m.wparam);
      if (box->kind != ControlKind::kComboEdit || !dialog_detail::Typeable(c)) return 0;
      std::string text = box->Text();
      // Typing over marked text replaces it. This precedes the limit test, so a full field that is
      // marked still accepts the character.
      if (box->allSelected_) text.clear();
      box->allSelected_ = false;
      // The limit counts characters, not bytes; zero or less means no limit.
      if (box->limit_ > 0 && Utf8Length(text) >= static_cast<size_t>(box->limit_)) return 0;
      AppendUtf8(text, c);
      windows.SetText(m.window, text);
      box->rows_.selected = -1;
      box->Changed();
      dialog_detail::NotifyParent(windows, m.window, kCommandComboEditChange);
      return 0;
    }
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

}  // namespace platform
