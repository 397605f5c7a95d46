// The list view: its rows and columns, the paint of the rows that show, and
// the stylus and keys.
#include "platform/list_view.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace platform {

namespace {

// Shows rows in columns under an optional header, scrolls them both ways and reports taps, holds,
// header taps and selection changes to the parent. A cell's text comes from its row or, where that
// is empty, from the source_ callback, so a long list can be filled with parameters alone. Edits
// that move rows keep selected_ and focused_ on the same rows and ask for a repaint. Layout is
// worked out on demand from InnerArea through HasHBar to RowsArea, shared by painting and hit
// testing. Paint draws the dirty rows and lets the parent take part through custom-draw notices.
int Scale(const WindowSystem* windows) { return windows != nullptr ? windows->Screen().ShellScale() : 1; }

}  // namespace

// ---- columns and rows ----

int ListView::InsertColumn(int index, const std::string& text, int width, unsigned align) {
  index = std::clamp(index, 0, ColumnCount());
  columns_.insert(columns_.begin() + index, Column{text, std::max(0, width), align});
  // Texts at or after the new column move one place right, so they stay under their own headings.
  // A row with fewer texts needs nothing, as a missing text reads as empty.
  for (Row& r : rows_)
    if (index < static_cast<int>(r.texts.size())) r.texts.insert(r.texts.begin() + index, std::string());
  hscroll_.Clamp(TotalColumnWidth(), ColumnsWidth());
  Invalidate();
  return index;
}

void ListView::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= ColumnCount()) return;
  columns_[static_cast<size_t>(column)].width = std::max(0, width);
  hscroll_.Clamp(TotalColumnWidth(), ColumnsWidth());
  Invalidate();
}

int ListView::ColumnWidth(int column) const {
  return column >= 0 && column < ColumnCount() ? columns_[static_cast<size_t>(column)].width : 0;
}

std::string ListView::ColumnText(int column) const {
  return column >= 0 && column < ColumnCount() ? columns_[static_cast<size_t>(column)].text : std::string();
}

int ListView::InsertItem(int index, const std::string& text, int image, intptr_t param) {
  index = std::clamp(index, 0, ItemCount());
  Row row;
  // An empty text is not stored; ItemText then asks the text source for it.
  if (!text.empty()) row.texts.push_back(text);
  row.image = image;
  row.param = param;
  rows_.insert(rows_.begin() + index, std::move(row));
  // The selection follows its row: with row 3 selected, an insertion at 3 makes it 4 and one at 5
  // leaves it. A value of -1 never passes the test, since index is at least 0.
  if (selected_ >= index) ++selected_;
  if (focused_ >= index) ++focused_;
  // Rows below the insertion move: repaint from there (usually nothing shows
  // there while a long list is filled at its end); the scroll bar's thumb
  // changes with the count wherever the row went.
  const int fit = VisibleRows();
  // The extra 1 counts the row cut off at the bottom: with top 0 and 5 whole rows, index 5 still
  // repaints everything and index 6 does not.
  if (index < scroll_.top + fit + 1) {
    Invalidate();
  } else if (windows != nullptr && handle != 0 && ItemCount() > fit) {
    const Rect bar = dialog_detail::RowScroll::Bar(RowsArea(), Scale(windows));
    windows->Invalidate(handle, &bar);
  }
  return index;
}

void ListView::AppendItems(const std::vector<NewItem>& items) {
  // Room is made once for the whole batch. Rows added at the end shift no index, so selection and
  // focus need no change.
  rows_.reserve(rows_.size() + items.size());
  for (const NewItem& i : items) rows_.push_back(Row{{}, i.image, i.param});
  Invalidate();
}

bool ListView::SetItemText(int row, int column, const std::string& text) {
  if (row < 0 || row >= ItemCount() || column < 0) return false;
  std::vector<std::string>& texts = rows_[static_cast<size_t>(row)].texts;
  // Texts grow only as far as the highest column set. The gaps are empty strings, which ItemText
  // fills from the source, and a column beyond the present ones is accepted.
  if (column >= static_cast<int>(texts.size())) texts.resize(static_cast<size_t>(column) + 1);
  texts[static_cast<size_t>(column)] = text;
  InvalidateRow(row);
  return true;
}

std::string ListView::ItemText(int row, int column) const {
  if (row < 0 || row >= ItemCount() || column < 0) return {};
  const Row& r = rows_[static_cast<size_t>(row)];
  // An empty stored text counts as not set, so setting a cell to "" brings back the source's text.
  if (column < static_cast<int>(r.texts.size()) && !r.texts[static_cast<size_t>(column)].empty())
    return r.texts[static_cast<size_t>(column)];
  return source_ ? source_(r.param, column) : std::string();
}

void ListView::SetTextSource(TextSource source) {
  source_ = std::move(source);
  Invalidate();
}

bool ListView::SetItemImage(int row, int image) {
  if (row < 0 || row >= ItemCount()) return false;
  rows_[static_cast<size_t>(row)].image = image;
  InvalidateRow(row);
  return true;
}

int ListView::ItemImage(int row) const { return row >= 0 && row < ItemCount() ? rows_[static_cast<size_t>(row)].image : -1; }

bool ListView::SetItemParam(int row, intptr_t param) {
  if (row < 0 || row >= ItemCount()) return false;
  rows_[static_cast<size_t>(row)].param = param;
  return true;
}

intptr_t ListView::ItemParam(int row) const {
  return row >= 0 && row < ItemCount() ? rows_[static_cast<size_t>(row)].param : 0;
}

int ListView::FindParam(intptr_t param) const {
  // A linear search; when several rows share the parameter, the first one wins.
  for (int i = 0; i < ItemCount(); ++i)
    if (rows_[static_cast<size_t>(i)].param == param) return i;
  return -1;
}

bool ListView::DeleteItem(int row) {
  if (row < 0 || row >= ItemCount()) return false;
  rows_.erase(rows_.begin() + row);
  // Deleting row 2 while row 5 is selected makes the selection 4; deleting the selected row leaves
  // none. Neither case sends a notice.
  if (selected_ == row) selected_ = -1;
  else if (selected_ > row) --selected_;
  if (focused_ == row) focused_ = -1;
  else if (focused_ > row) --focused_;
  scroll_.Clamp(ItemCount(), VisibleRows());
  Invalidate();
  return true;
}

void ListView::DeleteAllItems() {
  rows_.clear();
  selected_ = focused_ = -1;
  scroll_.top = 0;
  Invalidate();
}

// ---- state ----

unsigned ListView::ItemState(int row) const {
  // The row >= 0 tests matter because selected_ and focused_ are -1 when unset, and row -1 would
  // otherwise match them.
  return (row == selected_ && row >= 0 ? kRowSelected : 0u) | (row == focused_ && row >= 0 ? kRowFocused : 0u);
}

void ListView::Select(int row) {
  if (row < -1 || row >= ItemCount()) return;
  const int oldSelected = selected_, oldFocused = focused_;
  // Selecting the same focused row again, or clearing an empty selection, ends here without a
  // repaint or notice.
  if (row == selected_ && (row < 0 || row == focused_)) return;
  selected_ = row;
  // Clearing with -1 leaves the focus where it was, so the arrow keys go on from that row.
  if (row >= 0) focused_ = row;
  InvalidateRow(oldSelected);
  InvalidateRow(oldFocused);
  InvalidateRow(row);
  // Notices go out after both members are set, so a handler that asks the list sees the new
  // selection. The row that lost it is told first.
  if (oldSelected >= 0 && oldSelected != row)
    Notify(kListItemChanged, oldSelected, -1, {}, ItemState(oldSelected) | kRowSelected, ItemState(oldSelected));
  if (row >= 0) {
    // The earlier state is built from the saved indexes, because the members have changed by now.
    // A row that had only the focus reports kRowFocused as old, and both flags as new.
    const unsigned was = (row == oldSelected ? kRowSelected : 0u) | (row == oldFocused ? kRowFocused : 0u);
    Notify(kListItemChanged, row, -1, {}, was, ItemState(row));
  }
}

void ListView::SetFullRowSelect(bool on) {
  style = on ? (style | kListFullRowSelect) : (style & ~kListFullRowSelect);
  Invalidate();
}

void ListView::SetImageList(const Pixels565& images, uint16_t key) {
  images_.Resize(images.width, images.height);
  // The list keeps its own copy of the pixels, from which PaintRow takes the icons.
  Blit(images_.View(), 0, 0, images, images.Bounds(), images_.View().Bounds());
  key_ = key;
  Invalidate();
}

void ListView::SetTextBackground(uint16_t colour) {
  textBack_ = colour;
  Invalidate();
}

int ListView::RowHeight() const { return 18 * Scale(windows); }

int ListView::HeaderHeight() const {
  // Without columns the header takes no height, whatever the style says.
  return (style & kListNoHeader) != 0 || columns_.empty() ? 0 : 20 * Scale(windows);
}

// ---- scrolling ----

Rect ListView::InnerArea() const {
  const Rect r = windows != nullptr ? windows->ClientRect(handle) : Rect{};
  return {r.left + 1, r.top + 1 + HeaderHeight(), r.right - 1, r.bottom - 1};
}

bool ListView::HasHBar() const {
  // This must start from InnerArea: RowsArea calls HasHBar itself, and using it here would recurse
  // without end.
  const Rect inner = InnerArea();
  const int total = TotalColumnWidth();
  if (total > inner.Width()) return true;
  // Columns that fit only while no vertical bar takes its width.
  const int fitWithout = std::max(1, inner.Height() / RowHeight());
  // A vertical bar can force a horizontal one. If the inner width is 100, the columns take 95 and
  // a bar takes 12, all fits until there are too many rows; then 95 > 88 and both bars show.
  return ItemCount() > fitWithout && total > inner.Width() - dialog_detail::RowScroll::Width(Scale(windows));
}

Rect ListView::RowsArea() const {
  Rect area = InnerArea();
  // The max keeps the area from turning inside out in a window lower than the bar.
  if (HasHBar()) area.bottom = std::max(area.top, area.bottom - dialog_detail::RowScroll::Width(Scale(windows)));
  return area;
}

int ListView::ColumnsWidth() const {
  // RowsArea leaves out the horizontal bar's height but not the vertical bar's width, so that
  // width is taken off here.
  const int bar = ItemCount() > VisibleRows() ? dialog_detail::RowScroll::Width(Scale(windows)) : 0;
  return std::max(0, RowsArea().Width() - bar);
}

Rect ListView::HBarRect() const {
  // Measured from InnerArea, since RowsArea has already given up the strip this bar lies in. It
  // ends at ColumnsWidth, which leaves the corner free when both bars show.
  const Rect inner = InnerArea();
  return dialog_detail::RowScroll::BottomBar({inner.left, inner.top, inner.left + ColumnsWidth(), inner.bottom},
                                             Scale(windows));
}

int ListView::TotalColumnWidth() const {
  int total = 0;
  for (const Column& c : columns_) total += c.width;
  return total;
}

void ListView::SetScrollX(int x) {
  // For hscroll_ the position, total and page are pixels of column width, not rows as in scroll_.
  hscroll_.top = x;
  hscroll_.Clamp(TotalColumnWidth(), ColumnsWidth());
  Invalidate();
}

int ListView::VisibleRows() const { return std::max(1, RowsArea().Height() / RowHeight()); }

void ListView::SetTopRow(int row) {
  scroll_.top = row;
  scroll_.Clamp(ItemCount(), VisibleRows());
  Invalidate();
}

void ListView::EnsureVisible(int row) {
  if (row >= 0 && scroll_.EnsureVisible(row, ItemCount(), VisibleRows())) Invalidate();
}

void ListView::SortItems(const std::function<int(intptr_t a, intptr_t b)>& compare) {
  // Positions are sorted instead of the rows, so the old place of each row is still known when
  // selection and focus are carried over.
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  // Rows that compare equal keep their order, so sorting by one key and then another leaves the
  // first as tie-breaker. The callback sees only the parameters and must give a consistent order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return compare(rows_[static_cast<size_t>(a)].param, rows_[static_cast<size_t>(b)].param) < 0;
  });
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  int selected = -1, focused = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    // With order {2, 0, 1} and old row 0 selected, the match comes at i = 1, so the selection
    // becomes 1.
    if (order[i] == selected_) selected = static_cast<int>(i);
    if (order[i] == focused_) focused = static_cast<int>(i);
    // The row is moved out, so rows_ must not be read for its contents again before the swap
    // below.
    sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
  }
  rows_ = std::move(sorted);
  selected_ = selected;
  focused_ = focused;
  Invalidate();
}

Rect ListView::SubItemRect(int row, int column) const {
  const Rect area = RowsArea();
  // No clipping is done: a row above the top gets a y before area.top, and one past the end still
  // gets a rectangle.
  const int top = area.top + (row - scroll_.top) * RowHeight();
  Rect r{area.left, top, area.right, top + RowHeight()};
  // The whole row ignores the sideways scroll; single cells below are shifted by it.
  if (column < 0) return r;
  int x = area.left - hscroll_.top;
  for (int c = 0; c < column && c < ColumnCount(); ++c) x += columns_[static_cast<size_t>(c)].width;
  // A list without columns has one cell over the full width.
  const int w = columns_.empty() ? area.Width() : ColumnWidth(column);
  return {x, r.top, x + w, r.bottom};
}

int ListView::HitTest(Point p, int* column) const {
  const Rect area = RowsArea();
  if (!area.Contains(p)) return -1;
  const int row = scroll_.top + (p.y - area.top) / RowHeight();
  if (row >= ItemCount()) return -1;
  // Looks for the first right edge beyond the point. With area.left 1, a scroll of 20 and widths
  // 50 and 30, the edges are 31 and 61, so x = 40 is column 1. Right of the last column it stays
  // -1, though the row is still returned.
  if (column != nullptr) {
    *column = -1;
    int x = area.left - hscroll_.top;
    for (int c = 0; c < ColumnCount(); ++c) {
      x += columns_[static_cast<size_t>(c)].width;
      if (p.x < x) {
        *column = c;
        break;
      }
    }
  }
  return row;
}

// ---- engine side ----

void ListView::Invalidate() const {
  if (windows != nullptr && handle != 0) windows->Invalidate(handle);
}

void ListView::InvalidateRow(int row) const {
  // The extra row is the one partly shown at the bottom. Rows out of view need no repaint, and the
  // -1 of an unset selection drops out here too.
  if (windows == nullptr || handle == 0 || row < scroll_.top || row >= scroll_.top + VisibleRows() + 1) return;
  const Rect r = SubItemRect(row, -1);
  windows->Invalidate(handle, &r);
}

intptr_t ListView::Notify(int code, int row, int column, Point p, unsigned oldState, unsigned newState) {
  if (windows == nullptr) return 0;
  // The notice lives on this stack frame, so the receiver may use its address only during Send.
  // ItemParam gives 0 when no row is meant.
  ListViewNotify n{{handle, windows->Id(handle), code}, row, column, p, oldState, newState, ItemParam(row)};
  return windows->Send(windows->Parent(handle), kMsgNotify, static_cast<uintptr_t>(n.header.id),
                       reinterpret_cast<intptr_t>(&n));
}

void ListView::PaintRow(const PaintContext& pc, int row, const Rect& r, bool customItems, bool postPaint) {
  const int s = Scale(windows);
  const unsigned state = ItemState(row);
  const bool selected = (state & kRowSelected) != 0;
  const bool enabled = windows->IsEnabled(handle);
  const bool focused = windows->Focus() == handle;
  // The colours start as defaults, and the parent may change them in this struct; the drawing
  // below reads them back from it.
  ListViewCustomDraw cd{{handle, windows->Id(handle), kNotifyCustomDraw}, kDrawItemPrePaint, row, ItemParam(row),
                        state, r, &pc, kLookText, textBack_};
  const WinHandle parent = windows->Parent(handle);
  const uintptr_t id = static_cast<uintptr_t>(cd.header.id);
  intptr_t answer = kDrawDefault;
  // The dialog may delete rows from this notice: the row is read through the
  // checked accessors from here on.
  if (customItems) answer = windows->Send(parent, kMsgNotify, id, reinterpret_cast<intptr_t>(&cd));
  if ((answer & kDrawSkipDefault) == 0) {
    // With owner-drawn rows the parent gets one message for the whole row, and no cells, icons or
    // selection are drawn here.
    if ((style & kListOwnerDrawRows) != 0) {
      DrawItem item{cd.header.id, handle, row, r, selected, row == focused_ && focused, !enabled, &pc};
      windows->Send(parent, kMsgDrawItem, id, reinterpret_cast<intptr_t>(&item));
    } else {
      pc.Fill(r, cd.backColour);
      GuiPainter& painter = CurrentGuiPainter();
      const int height = dialog_detail::FontHeight(*windows);
      // At least one pass, so a list without columns still shows its first text.
      const int columns = std::max(1, ColumnCount());
      for (int c = 0; c < columns; ++c) {
        Rect cell = SubItemRect(row, c);
        // Cells run left to right, so the first one beyond the right edge ends the row.
        if (cell.left >= r.right) break;
        if (cell.right <= r.left) continue;  // scrolled out at the left
        cell.right = std::min(cell.right, r.right);
        Rect text{cell.left + 2 * s, cell.top, cell.right - 2 * s, cell.bottom};
        // Only the first cell has an icon. The text moves right for every row once images are set,
        // even one without an image, so the texts stay in line: at scale 1 it starts 19 pixels
        // into the cell.
        if (c == 0 && !images_.View().Bounds().IsEmpty()) {
          const Rect icon{cell.left + s, cell.top, cell.left + 17 * s, cell.bottom};
          PlainGuiPainter::Image(pc, icon, images_.View(), ItemImage(row), key_, enabled, s);
          text.left = icon.right + 2 * s;
        }
        const std::string value = ItemText(row, c);
        // A disabled list is drawn in grey even if the parent chose another text colour.
        uint16_t ink = enabled ? cd.textColour : kLookGrayText;
        // The selection: the whole row with full-row select, else the first text.
        if (selected && (c == 0 || (style & kListFullRowSelect) != 0)) {
          Rect mark = text;
          if ((style & kListFullRowSelect) != 0) mark = {c == 0 ? text.left - 2 * s : cell.left, cell.top, cell.right, cell.bottom};
          else mark.right = std::min(text.right, text.left + painter.TextWidth(value, height) + 2 * s);
          mark.left -= c == 0 ? 2 * s : 0;
          pc.Fill(mark, focused ? kLookHighlight : kLookShadow);
          ink = kLookLight;
        }
        // Without columns c is 0 with no entry to read, so the text is set left.
        const unsigned align = c < ColumnCount() ? columns_[static_cast<size_t>(c)].align : kTextLeft;
        painter.DrawText(pc, text, value, ink, height, align | kTextVCenter | kTextSingleLine);
      }
    }
  }
  // Sent even when the parent skipped the default drawing, and with the same struct, so changes it
  // made before are still there.
  if (postPaint) {
    cd.stage = kDrawItemPostPaint;
    windows->Send(parent, kMsgNotify, id, reinterpret_cast<intptr_t>(&cd));
  }
}

void ListView::Paint(const PaintContext& pc) {
  const int s = Scale(windows);
  const Rect all = windows->ClientRect(handle);
  PlainGuiPainter::Frame(pc, all, kLookShadow, kLookShadow);
  Rect area = RowsArea();
  const int fit = VisibleRows();
  const bool bar = ItemCount() > fit;
  if (bar) {
    const Rect b = dialog_detail::RowScroll::Bar(area, s);
    scroll_.Paint(pc, b, ItemCount(), fit);
    area.right = b.left;
  }
  if (HasHBar()) {
    const Rect h = HBarRect();
    hscroll_.Paint(pc, h, TotalColumnWidth(), area.Width());
    if (bar) pc.Fill({h.right, h.top, all.right - 1, h.bottom}, kLookFace);  // the corner between the bars
  }
  // Header and rows draw inside the frame and beside the bars only.
  const PaintContext inside = dialog_detail::ClippedTo(pc, {all.left + 1, all.top + 1, area.right, area.bottom});
  const int height = dialog_detail::FontHeight(*windows);
  if (HeaderHeight() > 0) {
    const Rect header{all.left + 1, all.top + 1, area.right, area.top};
    inside.Fill(header, kLookFace);
    int x = header.left - hscroll_.top;
    for (const Column& c : columns_) {
      const Rect cell{x, header.top, std::min(x + c.width, header.right), header.bottom};
      if (cell.left >= header.right) break;
      // Advanced before the skip below, or the headings after a column scrolled out would be
      // misplaced.
      x += c.width;
      if (cell.right <= header.left) continue;
      PlainGuiPainter::Frame(inside, cell, kLookLight, kLookShadow);
      CurrentGuiPainter().DrawText(inside, {cell.left + 3 * s, cell.top, cell.right - 2 * s, cell.bottom}, c.text,
                                   kLookText, height, c.align | kTextVCenter | kTextSingleLine);
    }
  }
  // Only the rows that cross the part being painted.
  const int rowHeight = RowHeight();
  // The painted part may begin in the header, above area.top, so the offset is held at 0. With
  // area.top 21, rows of 18 and dirty.top 60, 39 / 18 skips two rows.
  const int first = scroll_.top + std::max(0, (pc.dirty.top - area.top) / rowHeight);
  const int dirtyBottom = std::min(pc.dirty.bottom, area.bottom);
  int last = std::min(ItemCount() - 1, scroll_.top + (dirtyBottom - 1 - area.top) / rowHeight);
  if (pc.dirty.left >= area.right || pc.dirty.top >= area.bottom) last = first - 1;  // only a scroll bar changed
  intptr_t pre = kDrawDefault;
  // A repaint that touches no row sends no notice, but an empty list does, so the parent can still
  // draw in it.
  if (first <= last || ItemCount() == 0) {
    ListViewCustomDraw cd{{handle, windows->Id(handle), kNotifyCustomDraw}, kDrawPrePaint, -1, 0, 0, area, &inside};
    pre = windows->Send(windows->Parent(handle), kMsgNotify, static_cast<uintptr_t>(cd.header.id),
                        reinterpret_cast<intptr_t>(&cd));
  }
  for (int row = first; row <= last; ++row) {
    Rect r = SubItemRect(row, -1);
    // SubItemRect reaches under the vertical bar; the row is cut to stop beside it.
    r.right = area.right;
    PaintRow(inside, row, r, (pre & kDrawNotifyItemDraw) != 0, (pre & kDrawNotifyPostPaint) != 0);
  }
  // With top 10 and last 12, three rows are drawn and the fill starts 54 pixels down at scale 1.
  // For an empty list the max gives -1, so zero rows are counted and the whole area is filled.
  const int below = area.top + (std::max(last, scroll_.top - 1) - scroll_.top + 1) * rowHeight;
  if (below < area.bottom) inside.Fill({area.left, below, area.right, area.bottom}, textBack_);
}

void ListView::Stylus(Message& m) {
  const int s = Scale(windows);
  const Point p = UnpackPoint(m.lparam);
  const Rect area = RowsArea();
  const int fit = VisibleRows();
  const Rect bar = dialog_detail::RowScroll::Bar(area, s);
  const bool hasBar = ItemCount() > fit;
  const bool hasHBar = HasHBar();
  const Rect hbar = hasHBar ? HBarRect() : Rect{};
  if (m.code == kMsgButtonDown || m.code == kMsgButtonDoubleClick) {
    dialog_detail::FocusWindow(*windows, handle);
    // Tested before the rows, because RowsArea includes the vertical bar's strip and a tap there
    // would otherwise select a row.
    if (hasBar && bar.Contains(p)) {
      windows->SetCapture(handle);
      scrollCapture_ = true;
      if (scroll_.Stylus(m.code, p, bar, ItemCount(), fit)) Invalidate();
      return;
    }
    if (hasHBar && p.y >= area.bottom) {
      if (!hbar.Contains(p)) return;  // the corner between the bars
      windows->SetCapture(handle);
      hscrollCapture_ = true;
      if (hscroll_.Stylus(m.code, p, hbar, TotalColumnWidth(), ColumnsWidth())) Invalidate();
      return;
    }
    if (p.y < area.top && HeaderHeight() > 0) {
      int column = -1, x = area.left - hscroll_.top;
      // Adds up the same scrolled widths as the painted header. A tap right of the last column
      // finds none and sends nothing.
      for (int c = 0; c < ColumnCount() && column < 0; ++c)
        if (p.x < (x += columns_[static_cast<size_t>(c)].width)) column = c;
      if (column >= 0) Notify(kListColumnClick, -1, column, p);
      return;
    }
    int column = -1;
    const int row = HitTest(p, &column);
    // Selected before the click, double-click or hold notice, so the parent finds the row already
    // selected. A tap on empty space keeps the selection and reports row -1.
    if (row >= 0) Select(row);
    if (m.code == kMsgButtonDoubleClick) {
      Notify(kNotifyDoubleClick, row, column, p);
      return;
    }
    // A tap held in place asks for the row's menu.
    const WinHandle self = handle;
    // The window may be gone once the hold test returns, so the checks after it use these local
    // copies.
    WindowSystem& ws = *windows;
    // A hold and a click exclude each other: one tap sends only one of them.
    if (ws.RecognizeHold(self, p) == kGestureHold) {
      if (ws.IsWindow(self)) Notify(kGestureHold, row, column, p);
      return;
    }
    if (ws.IsWindow(self)) Notify(kNotifyClick, row, column, p);
    return;
  }
  // A drag begun on a bar goes on even when the stylus leaves it, until the button comes up.
  // Without a capture, moves and releases do nothing.
  if (scrollCapture_) {
    if (scroll_.Stylus(m.code, p, bar, ItemCount(), fit)) Invalidate();
    if (m.code == kMsgButtonUp) {
      scrollCapture_ = false;
      windows->ReleaseCapture();
    }
  }
  if (hscrollCapture_) {
    if (hscroll_.Stylus(m.code, p, hbar, TotalColumnWidth(), ColumnsWidth())) Invalidate();
    if (m.code == kMsgButtonUp) {
      hscrollCapture_ = false;
      windows->ReleaseCapture();
    }
  }
}

intptr_t ListView::Proc(WindowSystem& windows, Message& m) {
  // Selection and click notices may make the parent destroy the window; the share keeps the object
  // valid until the handler is done.
  const std::shared_ptr<void> keep = windows.ObjectShare(m.window);
  ListView* list = windows.Object<ListView>(m.window);
  if (list == nullptr) return WindowSystem::DefaultProc(windows, m);
  switch (m.code) {
    case kMsgPaint:
      list->Paint(windows.BeginPaint(m.window));
      return 0;
    case kMsgSize:
    {
      // Both clamps run before the test; joined directly by ||, the second would be skipped
      // whenever the first had moved.
      const bool rows = list->scroll_.Clamp(list->ItemCount(), list->VisibleRows());
      const bool columns = list->hscroll_.Clamp(list->TotalColumnWidth(), list->ColumnsWidth());
      if (rows || columns) list->Invalidate();
      return 0;
    }
    case kMsgButtonDown:
    case kMsgButtonDoubleClick:
    case kMsgMouseMove:
    case kMsgButtonUp:
      list->Stylus(m);
      return 0;
    case kMsgKeyDown: {
      if (dialog_detail::DialogKey(windows, m)) return 0;
      const int count = list->ItemCount();
      // Keys start from the focus, not the selection, so they still work after the selection was
      // cleared.
      int row = list->focused_;
      if (m.wparam == kKeyLeft || m.wparam == kKeyRight) {
        // Sideways a column's worth of text at a time.
        const int step = 24 * windows.Screen().ShellScale();
        // SetScrollX clamps the position, so stepping past either end needs no check here.
        list->SetScrollX(list->ScrollX() + (m.wparam == kKeyLeft ? -step : step));
        return 0;
      }
      if (m.wparam == kKeyDown) row = std::min(count - 1, row + 1);
      else if (m.wparam == kKeyUp) row = std::max(0, row - 1);
      else return 0;
      // An empty list stops here: Down gives -1 and Up gives 0, and neither is below a count of 0.
      // With no focus in a filled list, both give row 0.
      if (row >= 0 && row < count) {
        list->Select(row);
        list->EnsureVisible(row);
      }
      return 0;
    }
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

}  // namespace platform
