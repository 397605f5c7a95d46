// The list box: rows, paint of the rows that show, stylus and keys.
#include "platform/list_box.h"

#include <algorithm>

namespace platform {

// Holds a scrolling list of text rows, draws the rows that show and turns stylus taps and arrow
// keys into a selection. The texts and the selected index live in rows_, the first row shown in
// scroll_; an edit that alters the picture ends in Changed, which asks for a repaint instead of
// drawing. Proc sends taps and keys through Choose, which selects by SetCurSel and then tells the
// parent, while SetCurSel alone stays silent. Paint and HitTest must use the same RowsArea,
// RowHeight and scroll_.top, or taps would land on the wrong row.
void ListBox::ResetContent() {
  rows_.Clear();
  scroll_.top = 0;
  Changed();
}

int ListBox::AddString(const std::string& text) {
  // Only this path looks up the sorted place. InsertString called directly uses the index it is
  // given even with kListSort, so mixing the two can break the order.
  return InsertString((style & kListSort) != 0 ? rows_.SortedIndex(text) : Count(), text);
}

int ListBox::InsertString(int index, const std::string& text) {
  index = rows_.Insert(index, text);
  Changed();
  return index;
}

bool ListBox::DeleteString(int index) {
  bool wasSelected = false;
  if (!rows_.Delete(index, wasSelected)) return false;
  // Clamped with the count after the removal, since the old top may now lie too far down.
  scroll_.Clamp(Count(), Fit());
  Changed();
  return true;
}

void ListBox::SetCurSel(int index) {
  // An index out of range clears the selection instead of being refused.
  rows_.selected = index >= 0 && index < Count() ? index : -1;
  if (rows_.selected >= 0) scroll_.EnsureVisible(rows_.selected, Count(), Fit());
  Changed();
}

void ListBox::SetTopIndex(int index) {
  scroll_.top = index;
  scroll_.Clamp(Count(), Fit());
  Changed();
}

int ListBox::RowHeight() const { return 18 * (windows != nullptr ? windows->Screen().ShellScale() : 1); }

Rect ListBox::RowsArea() const {
  const Rect r = windows != nullptr ? windows->ClientRect(handle) : Rect{};
  return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

// Whole rows only, and at least 1 even without a window: a height of 100 at 18 a row gives 5.
int ListBox::Fit() const { return std::max(1, RowsArea().Height() / RowHeight()); }

int ListBox::HitTest(Point p) const {
  const Rect area = RowsArea();
  if (!area.Contains(p)) return -1;
  const int index = scroll_.top + (p.y - area.top) / RowHeight();
  return index < Count() ? index : -1;
}

void ListBox::Changed() const {
  if (windows != nullptr && handle != 0) windows->Invalidate(handle);
}

void ListBox::Choose(int index) {
  if (index < 0 || index >= Count()) return;
  // Compared before SetCurSel overwrites the old selection. Tapping the selected row again still
  // scrolls it into view but sends no notice.
  const bool changed = index != rows_.selected;
  SetCurSel(index);
  if (changed) dialog_detail::NotifyParent(*windows, handle, kCommandSelChange);
}

void ListBox::Paint(const PaintContext& pc) {
  const int s = windows->Screen().ShellScale();
  PlainGuiPainter::Frame(pc, windows->ClientRect(handle), kLookShadow, kLookShadow);
  Rect area = RowsArea();
  const int fit = Fit();
  if (Count() > fit) {
    const Rect bar = dialog_detail::RowScroll::Bar(area, s);
    scroll_.Paint(pc, bar, Count(), fit);
    area.right = bar.left;
  }
  pc.Fill(area, windows->IsEnabled(handle) ? kLookLight : kLookFace);
  const int height = dialog_detail::FontHeight(*windows);
  const bool focused = windows->Focus() == handle;
  const int first = scroll_.top + std::max(0, (pc.dirty.top - area.top) / RowHeight());
  // The bottom edge is exclusive, hence the -1: with area.top 1, rows of 18 and dirty.bottom 55,
  // 53 / 18 ends at the third row, not the fourth.
  const int last = std::min(Count() - 1, scroll_.top + (pc.dirty.bottom - 1 - area.top) / RowHeight());
  for (int i = first; i <= last; ++i) {
    const int top = area.top + (i - scroll_.top) * RowHeight();
    const Rect r{area.left, top, area.right, top + RowHeight()};
    uint16_t ink = windows->IsEnabled(handle) ? kLookText : kLookGrayText;
    if (i == rows_.selected) {
      pc.Fill(r, focused ? kLookHighlight : kLookShadow);
      ink = kLookLight;
    }
    CurrentGuiPainter().DrawText(pc, {r.left + 3 * s, r.top, r.right - 2 * s, r.bottom}, ItemText(i), ink, height,
                                 kTextLeft | kTextVCenter | kTextSingleLine);
  }
}

intptr_t ListBox::Proc(WindowSystem& windows, Message& m) {
  // A notice sent below may lead the parent to destroy this window; the share keeps the list alive
  // until Proc returns.
  const std::shared_ptr<void> keep = windows.ObjectShare(m.window);
  ListBox* list = windows.Object<ListBox>(m.window);
  if (list == nullptr) return WindowSystem::DefaultProc(windows, m);
  const int s = windows.Screen().ShellScale();
  const Point p = UnpackPoint(m.lparam);
  const Rect bar = dialog_detail::RowScroll::Bar(list->RowsArea(), s);
  const bool hasBar = list->Count() > list->Fit();
  switch (m.code) {
    case kMsgPaint:
      list->Paint(windows.BeginPaint(m.window));
      return 0;
    case kMsgButtonDown:
    case kMsgButtonDoubleClick:
      dialog_detail::FocusWindow(windows, m.window);
      if (hasBar && bar.Contains(p)) {
        list->scrollCapture_ = true;
        windows.SetCapture(m.window);
        if (list->scroll_.Stylus(m.code, p, bar, list->Count(), list->Fit())) list->Changed();
        return 0;
      }
      list->Choose(list->HitTest(p));
      if (m.code == kMsgButtonDoubleClick && list->HitTest(p) >= 0)
        dialog_detail::NotifyParent(windows, m.window, kCommandDoubleClick);
      return 0;
    case kMsgMouseMove:
    case kMsgButtonUp:
      if (list->scrollCapture_) {
        if (list->scroll_.Stylus(m.code, p, bar, list->Count(), list->Fit())) list->Changed();
        if (m.code == kMsgButtonUp) {
          list->scrollCapture_ = false;
          windows.ReleaseCapture();
        }
      }
      return 0;
    case kMsgKeyDown:
      if (dialog_detail::DialogKey(windows, m)) return 0;
      // An empty list is left out because std::clamp needs its upper bound not below 0. With
      // nothing selected (-1), either key selects row 0.
      if ((m.wparam == kKeyDown || m.wparam == kKeyUp) && list->Count() > 0)
        list->Choose(std::clamp(list->CurSel() + (m.wparam == kKeyDown ? 1 : -1), 0, list->Count() - 1));
      return 0;
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

}  // namespace platform
