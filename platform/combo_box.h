#pragma once
// The combo box of dialogs: a drop-down list (kComboList) or an edit with a
// drop-down list (kComboEdit). Its window text is the text shown: the
// selected row's for a list, what is typed for an editable one.
//
// Commands to the dialog: kCommandSelChange when the person picks a row (from
// the list or with the arrow keys; SetCurSel tells nothing), and
// kCommandComboEditChange when the text of an editable combo is typed.
#include <string>
#include <vector>

#include "platform/dialog_controls.h"

namespace platform {

class ComboBox : public ControlBase {
 public:
  static constexpr const char* kClassName = "COMBOBOX";
  // Rows the list shows at most before it scrolls.
  static constexpr int kDropRows = 8;

  // Empties the rows and the text shown (the typed text of an editable one too).
  void ResetContent();
  // Adds a row (in order with kListSort, else at the end); its index.
  int AddString(const std::string& text);
  // Inserts at `index` (-1 or past the end: at the end); its index.
  int InsertString(int index, const std::string& text);
  bool DeleteString(int index);
  int Count() const { return rows_.Count(); }
  std::string ItemText(int index) const;
  bool SetItemData(int index, intptr_t data);
  intptr_t ItemData(int index) const;
  // The first row whose text equals `text` ignoring ASCII case, -1 when none.
  int FindStringExact(const std::string& text) const;
  // Selects a row (-1: none) and shows its text, without telling the dialog.
  void SetCurSel(int index);
  int CurSel() const { return rows_.selected; }
  std::string Text() const;
  // The most characters an editable combo takes (0: no limit).
  void LimitText(int limit) { limit_ = limit; }

  bool IsDroppedDown() const { return list_ != 0; }
  void ShowDropDown(bool show);
  // The drop-down list's window while it is open, 0 otherwise.
  WinHandle DropDownWindow() const { return list_; }

  // Engine side.
  static intptr_t Proc(WindowSystem& windows, Message& m);
  static intptr_t ListProc(WindowSystem& windows, Message& m);
  static constexpr const char* kListClassName = "#combolist";

 private:
  int RowHeight() const;
  void Paint(const PaintContext& pc);
  void PaintList(const PaintContext& pc);
  // The person picked a row: select, close, tell the dialog.
  void Pick(int index);
  void Changed();

  dialog_detail::StringRows rows_;
  int limit_ = 0;
  // The typed text of an editable combo is selected whole (Ctrl+A, as in an
  // edit): what is typed replaces it, Back and Delete empty it; a tap, an
  // arrow or a row chosen forget it.
  bool allSelected_ = false;
  WinHandle list_ = 0;  // the open drop-down list
  int hot_ = -1;        // the row under the stylus in the list
  dialog_detail::RowScroll scroll_;
  bool scrollDrag_ = false;
};

}  // namespace platform
