#pragma once
// The dialog engine: dialogs made from templates of our own, written as data
// and keyed by the numeric dialog and control ids the program was written
// against, run modally (a nested loop with the owner disabled) or modelessly,
// with a dialog procedure that gets the messages of the dialog and the
// notifications of its controls.
//
// How to define a dialog: write a DialogTemplate as a C++ table and register
// it once (RegisterDialogTemplate), then run it by id with a procedure:
//
//   const platform::DialogTemplate kAskName{
//       125, "Name", {0, 0, 200, 80}, platform::kDialogDoneButton,
//       {{platform::ControlKind::kStatic, 1039, {8, 8, 192, 24}, "Name:"},
//        {platform::ControlKind::kEdit, 1038, {8, 28, 192, 48}, "", 0, 100}}};
//   platform::RegisterDialogTemplate(kAskName);
//   int answer = platform::DialogBox(windows, 125, 0, [&](platform::Dialog& d, platform::Message& m) -> intptr_t {
//     if (m.code == platform::kMsgInitDialog) d.SetItemText(1038, "10");
//     if (m.code == platform::kMsgCommand && platform::CommandId(m) == platform::kIdOk) text = d.ItemText(1038);
//     return 0;  // not handled: OK (1) and Cancel (2) end the dialog with their id
//   });
//
// Template coordinates are pixels of a 96-DPI screen; they are scaled by the
// screen's shell scale (2 at 192 DPI). A dialog's client area starts below its
// caption bar. The procedure answers 0 for "not handled"; OK and Cancel
// commands it does not handle end the dialog with their id, Enter is OK (or
// the click of the push button that has the focus), Escape is Cancel and Tab
// moves the keyboard focus between the controls.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace platform {

// Messages of dialogs (the numbers the procedures were written against).
constexpr uint32_t kMsgInitDialog = 272;  // lparam: the parameter given to DialogBox
constexpr uint32_t kMsgSetFont = 48;

// Standard button ids and answers.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Command notification codes besides kCommandClicked and kCommandSelChange.
constexpr int kCommandDoubleClick = 2;        // a list box row was tapped twice
constexpr int kCommandComboEditChange = 5;    // the text of an editable combo changed
constexpr int kCommandComboDropDown = 7;
constexpr int kCommandEditChange = 0x300;     // an edit's text changed
constexpr int kCommandSetFocus = 0x100;

inline int CommandId(const Message& m) { return static_cast<int>(m.wparam & 0xFFFF); }
inline int CommandCode(const Message& m) { return static_cast<int>((m.wparam >> 16) & 0xFFFF); }

enum class ControlKind : uint8_t {
  kStatic,     // a text; style kStaticWrap wraps it (kTextWrap), kStaticCenter/kStaticRight align it
  kEdit,       // one line of text; `limit` characters at most (0: no limit)
  kButton,     // push button
  kCheck,      // check box (toggles itself)
  kRadio,      // radio button (checks itself, clears the others of its group)
  kOwnerDraw,  // push button the dialog draws on kMsgDrawItem
  kGroup,      // a frame with a title
  kComboList,  // drop-down list
  kComboEdit,  // editable combo with a drop-down list
  kListBox,
  kListView,   // report mode
  kTreeView,
  kProgress,
  kOwnerPaint, // an area the dialog paints on kMsgDrawItem (a static of owner-drawn look)
};

// Control style bits (template `style`).
constexpr uint32_t kStaticWrap = 0x1;
constexpr uint32_t kStaticCenter = 0x2;
constexpr uint32_t kStaticRight = 0x4;
constexpr uint32_t kStaticScroll = 0x8;  // a wrapped text taller than its box scrolls with the stylus
constexpr uint32_t kControlHidden = 0x100;    // made hidden
constexpr uint32_t kControlDisabled = 0x200;  // made disabled
constexpr uint32_t kGroupStart = 0x400;       // first radio button of a group
constexpr uint32_t kEditNumber = 0x800;       // an edit that takes digits only
constexpr uint32_t kEditPassword = 0x1000;    // shown as '*'
constexpr uint32_t kEditReadOnly = 0x2000;
constexpr uint32_t kListSort = 0x4000;        // list box or combo keeps its rows sorted

struct ControlTemplate {
  ControlKind kind = ControlKind::kStatic;
  int id = 0;
  Rect rect;  // client coordinates of a 96-DPI screen
  std::string text;
  uint32_t style = 0;
  int limit = 0;  // edits: the most characters
};

// Dialog flags (template `flags`).
constexpr uint32_t kDialogDoneButton = 0x1;  // an "ok" button in the caption bar (command 1)
// Covers a handheld's screen (240 x 320 at 96 DPI); on a larger one it keeps
// that size (or its template's, when larger), centred as every other dialog
// is; a template without a size covers the whole screen.
constexpr uint32_t kDialogFullScreen = 0x2;
constexpr uint32_t kDialogNoCaption = 0x4;   // no caption bar (splash pictures)
// At the foot of the screen, centred across: a notice over a moving map
// leaves its middle, where the own position is drawn, in view.
constexpr uint32_t kDialogAtFoot = 0x8;

struct DialogTemplate {
  int id = 0;
  std::string caption;
  Rect rect;  // its size is the client size on a 96-DPI screen (ignored for full-screen dialogs)
  uint32_t flags = kDialogDoneButton;
  std::vector<ControlTemplate> controls;
};

// Registers a template by its id, replacing one of the same id; any thread
// before the dialogs run (the registry is guarded).
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);
// The template of an id; false when none is registered.
bool FindDialogTemplate(int id, DialogTemplate& out);

class Dialog;
// The dialog procedure: 0 means not handled (the engine's default applies);
// for notifications whose answer counts (custom draw) the answer.
using DialogProc = std::function<intptr_t(Dialog& dialog, Message& message)>;

// An open dialog: its client window, controls and result. It lives as the
// object of its client window and goes with it.
class Dialog {
 public:
  Dialog(WindowSystem& windows, DialogTemplate dialogTemplate, DialogProc proc, intptr_t param, bool modal);
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  WindowSystem& Windows() const { return windows_; }
  // The client window: the handle procedures, controls and tests use.
  WinHandle Handle() const { return handle_; }
  // The top-level window holding the caption bar and the client window.
  WinHandle Frame() const { return frame_; }
  int Id() const { return template_.id; }
  const DialogTemplate& Template() const { return template_; }
  intptr_t Param() const { return param_; }
  bool IsModal() const { return modal_; }
  // The client area scaled to the screen (caption bar excluded).
  Rect ClientRect() const;
  // The screen's shell scale, to scale pixel sizes the procedure computes.
  int Scale() const;

  WinHandle Item(int id) const;
  std::string ItemText(int id) const;
  // Sets a control's text; an edit also tells the dialog (kCommandEditChange)
  // as typing does.
  void SetItemText(int id, const std::string& text);
  // Selects the whole text of an edit (what the person types then replaces it).
  void SelectAllText(int id);
  int ItemInt(int id, bool* ok = nullptr) const;
  void SetItemInt(int id, int value);
  bool IsChecked(int id) const;
  void SetCheck(int id, bool checked);
  void ShowItem(int id, bool show);
  void EnableItem(int id, bool enable);
  void MoveItem(int id, const Rect& clientRect);
  // Gives a control the keyboard focus; the dialog takes it instead when the
  // control is hidden or disabled (keys sent there would be lost).
  void FocusItem(int id);
  // The id of the control that has the keyboard focus, 0 when none.
  int FocusedId() const;
  // Makes a control at run time (the kinds STATIC, EDIT and COMBOBOX are
  // kStatic, kEdit, kComboList/kComboEdit); its rect is in pixels of this
  // screen in the client area (not scaled). It comes last in the Tab order.
  // Its handle, 0 when the id is taken.
  WinHandle AddControl(const ControlTemplate& control);

  // The control object of a kind (ListView, ComboBox, ...), null when the id
  // is not a control of that kind.
  template <class T>
  T* Control(int id) const {
    const WinHandle h = Item(id);
    return h != 0 && windows_.ClassName(h) == T::kClassName ? windows_.Object<T>(h) : nullptr;
  }

  void SetCaption(const std::string& caption);
  // Shows or hides the caption bar's done button (command OK).
  void ShowDoneButton(bool show);
  bool HasDoneButton() const { return (template_.flags & kDialogDoneButton) != 0; }
  std::string Caption() const;
  // The text a person sees: caption, the client window's own text (an
  // owner-painted message keeps it there) and the visible controls' texts.
  std::string Describe() const;

  // Acts as a tap on a button: a check box toggles, a radio button checks,
  // then the dialog gets the click command. For scripts and the done button.
  void Press(int id);
  // Sends the dialog a command as a control would.
  intptr_t Command(int id, int code = kCommandClicked);

  // Ends a modal dialog with its answer (the loop returns it) or destroys a
  // modeless one. A page of a property sheet hands OK and Cancel to its sheet
  // as commands and any other answer as the sheet's end.
  void End(int result);
  bool Ended() const { return ended_; }
  int Result() const { return result_; }

  // An object the dialog's code keeps with the dialog (property sheets keep
  // their pages here), released with it.
  void SetUserData(std::shared_ptr<void> data) { userData_ = std::move(data); }
  template <class T>
  T* UserData() const {
    return static_cast<T*>(userData_.get());
  }

  // Engine internals, used by the window procedures.
  intptr_t CallProc(Message& m);
  void Build(WinHandle frame, WinHandle client);
  void MoveFocus(bool backwards);

 private:
  // A control just hidden or disabled: its drop-down list closes and the
  // dialog takes the keyboard focus when the control had it.
  void Withdraw(WinHandle control);

  WindowSystem& windows_;
  DialogTemplate template_;
  DialogProc proc_;
  intptr_t param_ = 0;
  bool modal_ = false;
  WinHandle frame_ = 0;
  WinHandle handle_ = 0;
  bool ended_ = false;
  int result_ = 0;
  std::shared_ptr<void> userData_;
};

// The dialog whose client window (or a control of it) is `window`, null when none.
Dialog* DialogOf(WindowSystem& windows, WinHandle window);

// Runs a dialog modally and gives its answer: the owner (0: the current owner
// window) is disabled while it is open, and the dialog is the current owner
// window (so a message it shows is owned by it); both are restored after.
// -1 when the template id is unknown.
int DialogBox(WindowSystem& windows, int templateId, WinHandle owner, DialogProc proc, intptr_t param = 0);
int DialogBox(WindowSystem& windows, const DialogTemplate& dialogTemplate, WinHandle owner, DialogProc proc,
              intptr_t param = 0);
// Opens a modeless dialog; the handle of its client window, 0 when the
// template id is unknown. Dialog::End destroys it.
WinHandle CreateDialog(WindowSystem& windows, int templateId, WinHandle owner, DialogProc proc, intptr_t param = 0);
WinHandle CreateDialog(WindowSystem& windows, const DialogTemplate& dialogTemplate, WinHandle owner, DialogProc proc,
                       intptr_t param = 0);

// What takes the place of a person for modal dialogs (tests): called once a
// modal dialog is open, initialised and painted, before its loop runs. A
// driver that ends the dialog makes DialogBox return at once. Gives the
// previous driver.
using DialogDriver = std::function<void(Dialog& dialog)>;
DialogDriver SetDialogDriver(DialogDriver driver);

// The platform's message box, built on the engine: word-wrapped text and the
// buttons of the low four flag bits (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore,
// 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel); icon bits are not drawn. Its
// dialog id is kMessageBoxId. The answer is the id of the button pressed;
// Enter answers the button that has the focus (the first when it opens); Escape answers Cancel when there is one,
// else OK, No or Abort. Boxes with an OK button have the done button (OK).
// A text taller than the screen allows scrolls in its box (control kMessageBoxTextId).
// kMessageBoxAtFoot in the flags puts the box at the foot of the screen.
// While the box is open `*open` (when given) holds its handle, for CloseDialog;
// 0 once it closed.
constexpr int kMessageBoxId = 0;
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr unsigned kMessageBoxAtFoot = 0x200;
int MessageBox(WindowSystem& windows, WinHandle owner, const std::string& text, const std::string& caption,
               unsigned flags, WinHandle* open = nullptr);

// Ends an open modal dialog from outside it (what it showed is over): it goes
// from the screen at once, and its DialogBox returns `result` when its loop
// runs next. Nothing when `dialog` is no open dialog.
void CloseDialog(WindowSystem& windows, WinHandle dialog, int result);

}  // namespace platform
