#pragma once
// The list view of dialogs, in report mode: columns with a header, rows with
// sub-item texts, a 16-pixel image and a parameter, one selected row and one
// focused row, full-row selection, sorting by a callback, custom drawing and
// owner-drawn rows. Only the rows that show are painted, so a list of 100,000
// rows scrolls as fast as one of 1,000. Columns wider than the list scroll
// sideways (a bar along the bottom, the Left and Right keys).
//
// Notifications (kMsgNotify to the dialog, lparam a ListViewNotify or, for
// custom drawing, a ListViewCustomDraw): kListItemChanged when the selection
// or focus moves, kNotifyClick / kNotifyDoubleClick on a row, kGestureHold when
// a row is tapped and held, kListColumnClick on a header, kNotifySetFocus.
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_controls.h"

namespace platform {

// Notification codes (NotifyHeader::code).
constexpr int kNotifyClick = -2;
constexpr int kNotifyDoubleClick = -3;
constexpr int kNotifySetFocus = -7;
constexpr int kNotifyCustomDraw = -12;
constexpr int kListItemChanged = -101;
constexpr int kListColumnClick = -108;

// Row states.
constexpr unsigned kRowFocused = 0x1;
constexpr unsigned kRowSelected = 0x2;

// List view style bits (template `style`, besides the control bits).
constexpr uint32_t kListNoHeader = 0x10000;
constexpr uint32_t kListOwnerDrawRows = 0x20000;  // each row drawn by the dialog (kMsgDrawItem)
constexpr uint32_t kListFullRowSelect = 0x40000;

struct ListViewNotify {
  NotifyHeader header;
  int row = -1;
  int column = -1;
  Point point;  // control coordinates of a tap
  unsigned oldState = 0;
  unsigned newState = 0;
  intptr_t param = 0;
};

// Custom-draw stages and answers.
constexpr int kDrawPrePaint = 0x1;
constexpr int kDrawItemPrePaint = 0x10001;
constexpr int kDrawItemPostPaint = 0x10002;
constexpr intptr_t kDrawDefault = 0x0;
constexpr intptr_t kDrawSkipDefault = 0x4;
constexpr intptr_t kDrawNotifyPostPaint = 0x10;
constexpr intptr_t kDrawNotifyItemDraw = 0x20;

struct ListViewCustomDraw {
  NotifyHeader header;
  int stage = kDrawPrePaint;
  int row = -1;
  intptr_t param = 0;
  unsigned state = 0;
  Rect rect;                   // the row, in `pc` window coordinates
  const PaintContext* pc = nullptr;
  uint16_t textColour = kLookText;  // the item pre-paint may change both
  uint16_t backColour = kLookLight;
};

class ListView : public ControlBase {
 public:
  static constexpr const char* kClassName = "LISTVIEW";

  // ---- columns ----
  // Inserts a column (width in pixels of this screen); its index.
  int InsertColumn(int index, const std::string& text, int width, unsigned align = kTextLeft);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  void SetColumnWidth(int column, int width);
  int ColumnWidth(int column) const;
  std::string ColumnText(int column) const;

  // ---- rows ----
  // Inserts a row at `index` (past the end: appended); its index.
  int InsertItem(int index, const std::string& text, int image = -1, intptr_t param = 0);
  // Appends rows without texts (a text source gives them) in one step, so a
  // long list is filled without a repaint request per row.
  struct NewItem {
    int image = -1;
    intptr_t param = 0;
  };
  void AppendItems(const std::vector<NewItem>& items);
  bool SetItemText(int row, int column, const std::string& text);
  // A cell's text: the one set, else the text source's, else empty.
  std::string ItemText(int row, int column = 0) const;
  // Cells that were given no text ask `source(param, column)` for it each time
  // they are drawn or read, so a long list costs no text until its rows show.
  // The row's parameter, not its index, is asked: sorting keeps it.
  using TextSource = std::function<std::string(intptr_t param, int column)>;
  void SetTextSource(TextSource source);
  bool SetItemImage(int row, int image);
  int ItemImage(int row) const;
  bool SetItemParam(int row, intptr_t param);
  intptr_t ItemParam(int row) const;
  // The row whose parameter this is, -1 when none.
  int FindParam(intptr_t param) const;
  bool DeleteItem(int row);
  void DeleteAllItems();
  int ItemCount() const { return static_cast<int>(rows_.size()); }

  // ---- state ----
  // Selects a row (-1: none) and tells the dialog; the row also gets the focus.
  void Select(int row);
  int SelectedRow() const { return selected_; }
  int FocusedRow() const { return focused_; }
  unsigned ItemState(int row) const;
  void SetFullRowSelect(bool on);

  // ---- look ----
  // The 16x16 images side by side, `key` their transparent colour (copied).
  void SetImageList(const Pixels565& images, uint16_t key);
  void SetTextBackground(uint16_t colour);
  int RowHeight() const;
  int HeaderHeight() const;

  // ---- scrolling ----
  int TopRow() const { return scroll_.top; }
  void SetTopRow(int row);
  void EnsureVisible(int row);
  // How many whole rows fit.
  int VisibleRows() const;
  // Columns wider than the list scroll sideways under a bar along its
  // bottom: the pixels scrolled out at the left.
  int ScrollX() const { return hscroll_.top; }
  void SetScrollX(int x);
  int TotalColumnWidth() const;

  // Sorts the rows by a comparison of their parameters (negative: a first);
  // rows that compare equal keep their order. Selection and focus follow.
  void SortItems(const std::function<int(intptr_t a, intptr_t b)>& compare);

  // The cell of a row and column in control coordinates (column -1: the whole row).
  Rect SubItemRect(int row, int column) const;
  // The row under a control point (-1 none) and its column.
  int HitTest(Point p, int* column = nullptr) const;

  // Engine side.
  static intptr_t Proc(WindowSystem& windows, Message& m);
  // The keyboard focus came to the list (a tap, Tab or the dialog's code):
  // the dialog is told (kNotifySetFocus).
  void FocusGained() { Notify(kNotifySetFocus, -1); }

 private:
  struct Column {
    std::string text;
    int width;
    unsigned align;
  };
  struct Row {
    std::vector<std::string> texts;
    int image = -1;
    intptr_t param = 0;
  };
  // Inside the frame, below the header.
  Rect InnerArea() const;
  bool HasHBar() const;
  // The rows' part of the inner area: above the horizontal bar, the vertical
  // bar still inside.
  Rect RowsArea() const;
  // How wide the columns show: the rows' area less the vertical bar.
  int ColumnsWidth() const;
  Rect HBarRect() const;
  void Paint(const PaintContext& pc);
  void PaintRow(const PaintContext& pc, int row, const Rect& r, bool customItems, bool postPaint);
  intptr_t Notify(int code, int row, int column = -1, Point p = {}, unsigned oldState = 0, unsigned newState = 0);
  void Stylus(Message& m);
  void Invalidate() const;
  void InvalidateRow(int row) const;

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  TextSource source_;
  int selected_ = -1;
  int focused_ = -1;
  dialog_detail::RowScroll scroll_;
  bool scrollCapture_ = false;
  dialog_detail::RowScroll hscroll_{.horizontal = true};
  bool hscrollCapture_ = false;
  OwnedPixels565 images_;
  uint16_t key_ = 0;
  uint16_t textBack_ = kLookLight;
};

}  // namespace platform
