#pragma once
// The list box of dialogs: rows of text with data, one selected row, kept
// sorted with kListSort. Commands to the dialog: kCommandSelChange when the
// person selects a row (SetCurSel tells nothing), kCommandDoubleClick when a
// row is tapped twice.
#include <string>

#include "platform/dialog_controls.h"

namespace platform {

class ListBox : public ControlBase {
 public:
  static constexpr const char* kClassName = "LISTBOX";

  void ResetContent();
  // Adds a row (in order with kListSort, else at the end); its index.
  int AddString(const std::string& text);
  int InsertString(int index, const std::string& text);
  bool DeleteString(int index);
  int Count() const { return rows_.Count(); }
  std::string ItemText(int index) const { return rows_.Text(index); }
  bool SetItemData(int index, intptr_t data) { return rows_.SetData(index, data); }
  intptr_t ItemData(int index) const { return rows_.Data(index); }
  int FindStringExact(const std::string& text) const { return rows_.FindExact(text); }
  // Selects a row (-1: none), scrolled into view, without telling the dialog.
  void SetCurSel(int index);
  int CurSel() const { return rows_.selected; }
  int TopIndex() const { return scroll_.top; }
  void SetTopIndex(int index);
  int RowHeight() const;
  // The row under a control point, -1 when none.
  int HitTest(Point p) const;

  static intptr_t Proc(WindowSystem& windows, Message& m);

 private:
  Rect RowsArea() const;
  int Fit() const;
  void Paint(const PaintContext& pc);
  void Changed() const;
  // The person selected a row: select it and tell the dialog.
  void Choose(int index);

  dialog_detail::StringRows rows_;
  dialog_detail::RowScroll scroll_;
  bool scrollCapture_ = false;
};

}  // namespace platform
