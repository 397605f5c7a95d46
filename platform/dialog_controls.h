#pragma once
// The plain controls of dialogs: texts, one-line edits, push, check, radio
// and owner-drawn buttons, group frames and the progress bar. Each is a
// window class whose object a dialog procedure reaches with
// Dialog::Control<T>(id); their texts are the windows' texts.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/gui_painter.h"

namespace platform {

// What kMsgDrawItem points at (lparam); wparam is the control id. The dialog
// draws the item into `rect` (window coordinates of `pc`, the control's paint).
struct DrawItem {
  int id = 0;
  WinHandle item = 0;
  int row = -1;  // the row of a list, -1 for a button
  Rect rect;
  bool selected = false;  // pressed button or selected row
  bool focused = false;
  bool disabled = false;
  const PaintContext* pc = nullptr;
};

// Sizes of the dialog look on a 96-DPI screen (multiplied by the shell scale).
constexpr int kDialogFontHeight = 13;
constexpr int kDialogCaptionHeight = 26;

// The height on a 96-DPI screen that `text` takes wrapped (kStaticWrap) in a
// box `width` wide on a 96-DPI screen, drawn on this screen: a line at least.
// A dialog sized by it shows the whole text.
int WrappedTextHeight(const WindowSystem& windows, const std::string& text, int width);

// A text with its accelerator marks taken out ("&Si" -> "Si", "&&" -> "&").
std::string WithoutAccelerator(const std::string& text);

// The state every control keeps.
struct ControlBase {
  ControlKind kind = ControlKind::kStatic;
  uint32_t style = 0;
  WindowSystem* windows = nullptr;  // set when the control is made
  WinHandle handle = 0;
  // Whether Tab stops at it.
  bool TakesFocus() const;
};

class StaticControl : public ControlBase {
 public:
  static constexpr const char* kClassName = "STATIC";
  // A scrolling text (kStaticScroll): the pixels scrolled off the top, and
  // where the drag under way started (its stylus y and that offset).
  int scroll = 0;
  int dragY = -1;
  int dragScroll = 0;
  // The most it can scroll: the wrapped text's height past the box's.
  int MaxScroll() const;
};

class EditControl : public ControlBase {
 public:
  static constexpr const char* kClassName = "EDIT";
  int limit = 0;  // most characters, 0 none
  // Bytes after the caret (kept from the end, so a text set from outside
  // leaves the caret at its end).
  size_t afterCaret = 0;
  // The whole text is selected: what is typed replaces it, Back and Delete
  // empty it; a tap, an arrow or a text set from outside forget it.
  bool allSelected = false;
  // Selects the whole text of the edit window h (nothing when it is empty),
  // the caret at its end, and repaints it.
  void SelectAll(WindowSystem& windows, WinHandle h);
  // Where the caret stands in text: between two characters, before the one a
  // text set from outside put it inside of.
  size_t Caret(const std::string& text) const;
  // The bytes of the first `chars` characters of text (all of it when it has fewer):
  // where a text is cut to a limit of characters.
  static size_t CharsBytes(const std::string& text, size_t chars);
};

class ButtonControl : public ControlBase {
 public:
  static constexpr const char* kClassName = "BUTTON";
  bool checked = false;
  bool pressed = false;  // held down by the stylus or the space key
};

class ProgressBar : public ControlBase {
 public:
  static constexpr const char* kClassName = "PROGRESS";
  // Sets the range (an empty one becomes 0..1) and repaints.
  void SetRange(int low, int high);
  // Sets the position, held inside the range, and repaints when it changed.
  void SetPos(int pos);
  int Pos() const { return pos_; }
  int Low() const { return low_; }
  int High() const { return high_; }

 private:
  int low_ = 0;
  int high_ = 10000;
  int pos_ = 0;
};

// Engine internals shared by the control sources.
namespace dialog_detail {
// Registers the control classes with the window system once.
void RegisterControlClasses(WindowSystem& windows);
// Makes a control of a template as a child of the dialog's client window.
WinHandle MakeControl(WindowSystem& windows, WinHandle client, const ControlTemplate& control, int scale);
// Gives the keyboard focus to a control (or the dialog), repainting both.
void FocusWindow(WindowSystem& windows, WinHandle window);
// The keys a dialog takes before its controls: Enter, Escape and Tab. True
// when the key went to the dialog.
bool DialogKey(WindowSystem& windows, const Message& m);
// Whether an edit takes a typed character (kMsgChar): any Unicode character but
// the controls (C0, DEL, C1) and codes that are no character (surrogates, past
// U+10FFFF).
bool Typeable(char32_t c);
// Tells the control's dialog about a command of the control.
void NotifyParent(WindowSystem& windows, WinHandle control, int code);
// A filled disc of radius r (pixels) centred at c (window coordinates).
void Disc(const PaintContext& pc, Point c, int r, uint16_t colour);
int FontHeight(const WindowSystem& windows);
// The paint context limited to a rectangle of the window (what is scrolled
// partly out of sight must not draw over what lies beside it).
PaintContext ClippedTo(const PaintContext& pc, const Rect& windowRect);
// The control state of a window made by the engine, null for other windows.
ControlBase* AsControl(WindowSystem& windows, WinHandle window);
// Makes a page of a property sheet: a hidden dialog inside the sheet's client
// area from a template, initialised with `param`. Its client window.
WinHandle MakePage(WindowSystem& windows, Dialog& sheet, const DialogTemplate& page, DialogProc proc, intptr_t param,
                   const Rect& rect);
// Registers a class whose objects derive from ControlBase first (so AsControl knows it).
void RegisterControlClass(WindowSystem& windows, const WindowClass& windowClass);

// The rows of a list box or combo box: texts with data, kept sorted when asked,
// and the selected row.
class StringRows {
 public:
  void Clear() {
    rows_.clear();
    selected = -1;
  }
  // The index a sorted insertion of the text takes (after equal texts).
  int SortedIndex(const std::string& text) const;
  // Inserts at `index` (-1 or past the end: at the end); its index.
  int Insert(int index, const std::string& text);
  // False for an unknown index; `wasSelected` tells that the selection went with it.
  bool Delete(int index, bool& wasSelected);
  int Count() const { return static_cast<int>(rows_.size()); }
  std::string Text(int index) const;
  bool SetData(int index, intptr_t data);
  intptr_t Data(int index) const;
  // The first row whose text equals `text` ignoring ASCII case, -1 when none.
  int FindExact(const std::string& text) const;
  int selected = -1;

 private:
  struct Row {
    std::string text;
    intptr_t data = 0;
  };
  std::vector<Row> rows_;
};

// The vertical scroll bar of the row lists (list view, list box, tree view,
// the list of a combo): at the right edge of the rows' area when the rows do
// not fit. `top` is the first row shown, `fit` how many rows fit. A
// horizontal one (a list view's columns wider than the list) counts pixels
// from the left instead of rows, its bar along the bottom edge.
struct RowScroll {
  int top = 0;
  bool dragging = false;
  int dragOffset = 0;  // where on the thumb the drag began
  bool horizontal = false;

  static int Width(int scale) { return 13 * scale; }
  // Holds top inside 0..count-fit; true when it changed.
  bool Clamp(int count, int fit);
  // Scrolls the least that shows the row; true when top changed.
  bool EnsureVisible(int row, int count, int fit);
  static Rect Bar(const Rect& rows, int scale) { return {rows.right - Width(scale), rows.top, rows.right, rows.bottom}; }
  static Rect BottomBar(const Rect& area, int scale) {
    return {area.left, area.bottom - Width(scale), area.right, area.bottom};
  }
  void Paint(const PaintContext& pc, const Rect& bar, int count, int fit) const;
  // A stylus event on the bar (down, move while dragging, up): pages or drags;
  // true when top changed.
  bool Stylus(uint32_t code, Point p, const Rect& bar, int count, int fit);

 private:
  Rect Thumb(const Rect& bar, int count, int fit) const;
};
}  // namespace dialog_detail

}  // namespace platform
