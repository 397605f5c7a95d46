// The dialog engine: the template registry, the frame with its caption bar
// and done button, the client window that hands messages to the dialog
// procedure, modal and modeless runs, and the keys a dialog takes.
#include "platform/dialog.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/combo_box.h"
#include "platform/dialog_controls.h"
#include "platform/gui_painter.h"
#include "platform/menu.h"
#include "platform/shown_texts.h"

namespace platform {

namespace {

constexpr const char* kFrameClass = "#dialogframe";
// This class name is what marks a window as a dialog: DialogOf and DialogOfFrame read a window's
// object as a Dialog on the strength of it, so no other kind of object may be attached to such a
// window.
constexpr const char* kClientClass = "#dialog";
// Posted to the frame of a modeless dialog that ended.
constexpr uint32_t kMsgEndModeless = kMsgUser - 1;

// This and the registry are function statics, built on first use, so a template can be registered
// during static initialisation of another unit, whatever the order.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::map<int, DialogTemplate>& Registry() {
  static std::map<int, DialogTemplate> r;
  return r;
}

// Empty until SetDialogDriver fills it; DialogBox skips an empty driver.
DialogDriver& Driver() {
  static DialogDriver driver;
  return driver;
}

// Open adds this to the frame's height and starts the client window below it, so a dialog without
// a caption gets 0 and its client fills the frame.
int CaptionHeight(const WindowSystem& windows, const DialogTemplate& t) {
  return (t.flags & kDialogNoCaption) != 0 ? 0 : kDialogCaptionHeight * windows.Screen().ShellScale();
}

// The done button of the caption bar, in frame coordinates.
Rect DoneButtonRect(const WindowSystem& windows, const Rect& frame) {
  // At scale 1 in a frame 240 wide the button runs from x 206 to 236. Painting and tapping both
  // use this rectangle, so what is drawn and what reacts stay the same.
  const int s = windows.Screen().ShellScale();
  return {frame.Width() - 34 * s, 4 * s, frame.Width() - 4 * s, kDialogCaptionHeight * s - 4 * s};
}

// Null while the frame has no client window yet, as during its own creation in Open, or once the
// client is destroyed; FrameProc therefore tests the result before each use.
Dialog* DialogOfFrame(WindowSystem& windows, WinHandle frame) {
  for (WinHandle child : windows.Children(frame))
    if (windows.ClassName(child) == kClientClass) return windows.Object<Dialog>(child);
  return nullptr;
}

// The frame decides nothing itself: the done button and closing become OK and Cancel commands to
// the client, so the dialog procedure can answer them first.
intptr_t FrameProc(WindowSystem& windows, Message& m) {
  Dialog* dialog = DialogOfFrame(windows, m.window);
  switch (m.code) {
    case kMsgPaint: {
      const PaintContext pc = windows.BeginPaint(m.window);
      if (dialog == nullptr || (dialog->Template().flags & kDialogNoCaption) != 0) return 0;
      const int s = windows.Screen().ShellScale();
      const Rect frame = windows.ClientRect(m.window);
      const Rect bar{0, 0, frame.Width(), kDialogCaptionHeight * s};
      pc.Fill(bar, kLookHighlight);
      GuiPainter& painter = CurrentGuiPainter();
      const bool done = (dialog->Template().flags & kDialogDoneButton) != 0;
      const Rect ok = DoneButtonRect(windows, frame);
      // The title is drawn as a menu draws its captions: accelerator marks dropped.
      const std::string title = DrawnMenuCaption(windows.Text(m.window)).text;
      NoteShownText(ShownText::kTitle, title);
      // The title ends 4 units before the done button, or before the bar's right edge without one.
      // At scale 1 and width 240 that is x 202 with the button and 236 without.
      painter.DrawText(pc, {6 * s, 0, done ? ok.left - 4 * s : bar.right - 4 * s, bar.bottom}, title, kLookLight,
                       kDialogFontHeight * s, kTextLeft | kTextVCenter | kTextSingleLine, true);
      if (done) {
        PlainGuiPainter::Frame(pc, ok, kLookLight, kLookLight);
        painter.DrawText(pc, ok, "ok", kLookLight, kDialogFontHeight * s, kTextCenter | kTextVCenter | kTextSingleLine,
                         true);
      }
      return 0;
    }
    case kMsgButtonDown:
      if (dialog != nullptr && (dialog->Template().flags & kDialogDoneButton) != 0 &&
          DoneButtonRect(windows, windows.ClientRect(m.window)).Contains(UnpackPoint(m.lparam)))
        dialog->Command(kIdOk);
      return 0;
    case kMsgClose:
      if (dialog != nullptr) dialog->Command(kIdCancel);
      return 0;
    case kMsgEndModeless:
      windows.DestroyWindow(m.window);
      return 0;
    case kMsgKeyDown:
      if (dialog != nullptr) {
        // A key that reaches the frame is readdressed to the client window and goes straight to
        // DialogKey, without the dialog procedure being asked first as ClientProc does.
        Message forwarded{dialog->Handle(), m.code, m.wparam, m.lparam, nullptr};
        dialog_detail::DialogKey(windows, forwarded);
      }
      return 0;
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

intptr_t ClientProc(WindowSystem& windows, Message& m) {
  // Kept alive through the call: the procedure may end and destroy the dialog.
  const std::shared_ptr<void> keep = windows.ObjectShare(m.window);
  Dialog* dialog = windows.Object<Dialog>(m.window);
  // Messages that arrive before SetObject has attached the dialog, such as those sent while the
  // window is created, get the default handling.
  if (dialog == nullptr) return WindowSystem::DefaultProc(windows, m);
  switch (m.code) {
    case kMsgPaint:
      windows.BeginPaint(m.window);
      return dialog->CallProc(m);
    case kMsgCommand: {
      const intptr_t answer = dialog->CallProc(m);
      const int id = CommandId(m);
      // An answer of 0 means the procedure did not deal with the command, so a click on OK or
      // Cancel ends the dialog with that id. A procedure that wants to stay open, say after a
      // failed check of the input, must answer non-zero.
      if (answer == 0 && (id == kIdOk || id == kIdCancel) && CommandCode(m) == kCommandClicked) dialog->End(id);
      return answer;
    }
    case kMsgKeyDown:
      // A non-zero answer uses up the key; otherwise it gets its usual meaning in a dialog.
      if (dialog->CallProc(m) != 0) return 0;
      dialog_detail::DialogKey(windows, m);
      return 0;
    case kMsgClose:
      // Unless the procedure takes the close itself, it becomes a Cancel command, which gives the
      // procedure a second chance to refuse.
      if (dialog->CallProc(m) == 0) dialog->Command(kIdCancel);
      return 0;
    // A page shares its sheet's frame but has the sheet's client as parent, so the test below
    // fails for it and destroying a page leaves the sheet open.
    case kMsgDestroy: {
      const intptr_t answer = dialog->CallProc(m);
      // The client window destroyed by its handle takes its frame along, once
      // this destruction is over (a frame being destroyed drops the message).
      if (windows.Parent(m.window) == dialog->Frame()) windows.Post(dialog->Frame(), kMsgEndModeless);
      return answer;
    }
    default:
      return dialog->CallProc(m);
  }
}

void RegisterEngineClasses(WindowSystem& windows) {
  // The classes are registered together, so the presence of this one stands for all of them and
  // each Open can call this again.
  if (windows.IsClassRegistered(kClientClass)) return;
  windows.RegisterClass({kFrameClass, FrameProc, 0, kLookHighlight});
  windows.RegisterClass({kClientClass, ClientProc, kClassDoubleClicks, kLookLight});
  dialog_detail::RegisterControlClasses(windows);
}

WinHandle TopLevelOf(const WindowSystem& windows, WinHandle window) {
  while (windows.Parent(window) != 0) window = windows.Parent(window);
  return window;
}

// Makes the frame, the client window and the controls; sends the opening
// message. The client window's handle, 0 when the window system refused.
WinHandle Open(WindowSystem& windows, const std::shared_ptr<Dialog>& dialog) {
  // The order below matters: the frame is created hidden, the client is attached to its dialog,
  // the controls are built, and only then is the frame shown, so it appears complete.
  RegisterEngineClasses(windows);
  const DialogTemplate& t = dialog->Template();
  const ScreenModel& screen = windows.Screen();
  const int s = screen.ShellScale();
  const int caption = CaptionHeight(windows, t);
  // Centred at its own size. A full-screen dialog's own size is the handheld's
  // screen (its template's where that is larger): it covers a screen of that
  // size, and on a larger one (a desktop window) keeps it, as its controls
  // were laid out for it. One without a size covers the screen.
  Rect frame{0, 0, screen.width, screen.height};
  if ((t.flags & kDialogFullScreen) == 0 || (t.rect.Width() > 0 && t.rect.Height() > 0)) {
    int w = t.rect.Width() * s, h = t.rect.Height() * s + caption;
    if ((t.flags & kDialogFullScreen) != 0) {
      const ScreenModel handheld;
      w = std::max(w, handheld.width * s);
      h = std::max(h, handheld.height * s);
    }
    // Clamping to the screen keeps both offsets below from going negative. A 200 by 100 frame on a
    // 240 by 320 screen lands at x 20, y 110, or at y 220 when it sits at the foot.
    w = std::min(screen.width, w);
    h = std::min(screen.height, h);
    const int top = (t.flags & kDialogAtFoot) != 0 ? screen.height - h : (screen.height - h) / 2;
    frame = Rect{0, 0, w, h}.Offset((screen.width - w) / 2, top);
  }
  const WinHandle frameWindow = windows.CreateWindow(kFrameClass, t.caption, kStylePopup, frame);
  if (frameWindow == 0) return 0;
  const WinHandle client = windows.CreateWindow(kClientClass, "", kStyleChild | kStyleVisible,
                                                {0, caption, frame.Width(), frame.Height()}, frameWindow, t.id);
  // The window now shares ownership of the dialog, which is what keeps a modeless one alive after
  // CreateDialog returns. It precedes Build so that messages caused by making the controls find
  // their dialog.
  windows.SetObject(client, dialog);
  dialog->Build(frameWindow, client);
  windows.ShowWindow(frameWindow, true);
  windows.BringToTop(frameWindow);
  return client;
}

void Initialise(WindowSystem& windows, Dialog& dialog) {
  Message init{dialog.Handle(), kMsgInitDialog, 0, dialog.Param(), nullptr};
  // The answer is ignored: where the focus lies afterwards tells whether the procedure placed it.
  dialog.CallProc(init);
  // Unless the procedure placed the focus inside, the first control that takes it.
  WinHandle inside = windows.Focus();
  while (inside != 0 && inside != dialog.Handle()) inside = windows.Parent(inside);
  if (inside == 0) {
    // The dialog itself takes the focus first, so keys still arrive when no control can take it.
    // MoveFocus then finds the focus on none of its stops and picks the first one. A dialog that
    // has already ended is left alone.
    dialog_detail::FocusWindow(windows, dialog.Handle());
    if (!dialog.Ended()) dialog.MoveFocus(false);
  }
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // A template registered under an id already present replaces the earlier one.
  Registry()[dialogTemplate.id] = dialogTemplate;
}

bool FindDialogTemplate(int id, DialogTemplate& out) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(id);
  if (it == Registry().end()) return false;
  // Copied while the lock is held, so the caller's template is unaffected by a later registration.
  // When the id is unknown, out stays as it was.
  out = it->second;
  return true;
}

// Hands back the driver it replaces, so a caller can put it back later.
DialogDriver SetDialogDriver(DialogDriver driver) {
  DialogDriver old = std::move(Driver());
  Driver() = std::move(driver);
  return old;
}

// Walks outwards from the window, itself included, to the nearest dialog: for a control on a page
// that is the page, not the sheet around it.
Dialog* DialogOf(WindowSystem& windows, WinHandle window) {
  for (WinHandle w = window; w != 0; w = windows.Parent(w))
    if (windows.ClassName(w) == kClientClass) return windows.Object<Dialog>(w);
  return nullptr;
}

// ---- Dialog ----

Dialog::Dialog(WindowSystem& windows, DialogTemplate dialogTemplate, DialogProc proc, intptr_t param, bool modal)
    : windows_(windows), template_(std::move(dialogTemplate)), proc_(std::move(proc)), param_(param), modal_(modal) {}

// Template coordinates are multiplied by the shell scale here, unlike in AddControl. Both handles
// are stored before the first control is made, so anything called meanwhile can use Item and
// Frame.
void Dialog::Build(WinHandle frame, WinHandle client) {
  frame_ = frame;
  handle_ = client;
  const int s = Scale();
  for (const ControlTemplate& c : template_.controls) dialog_detail::MakeControl(windows_, client, c, s);
}

// Without a procedure each message counts as unhandled, so OK and Cancel still close the dialog.
intptr_t Dialog::CallProc(Message& m) { return proc_ ? proc_(*this, m) : 0; }

Rect Dialog::ClientRect() const { return windows_.ClientRect(handle_); }
int Dialog::Scale() const { return windows_.Screen().ShellScale(); }

WinHandle Dialog::Item(int id) const { return windows_.ChildById(handle_, id); }

std::string Dialog::ItemText(int id) const { return windows_.Text(Item(id)); }

void Dialog::SetItemText(int id, const std::string& text) {
  const WinHandle h = Item(id);
  if (h == 0) return;
  std::string value = text;
  if (auto* edit = windows_.Object<EditControl>(h); edit != nullptr && windows_.ClassName(h) == EditControl::kClassName) {
    // The limit counts characters while the string is measured in bytes, so it is converted before
    // the text is cut.
    if (edit->limit > 0) value.resize(EditControl::CharsBytes(value, static_cast<size_t>(edit->limit)));
    edit->allSelected = false;
  }
  windows_.SetText(h, value);
  windows_.Invalidate(h);
  // An edit reports a change made by the program as well as a typed one. A procedure that sets the
  // same edit's text in answer to this command must stop at some point, or it will keep triggering
  // itself.
  if (windows_.ClassName(h) == EditControl::kClassName) dialog_detail::NotifyParent(windows_, h, kCommandEditChange);
}

void Dialog::SelectAllText(int id) {
  const WinHandle h = Item(id);
  if (h == 0 || windows_.ClassName(h) != EditControl::kClassName) return;
  windows_.Object<EditControl>(h)->SelectAll(windows_, h);
}

// Accepts an optional minus and digits, nothing else: "-12" gives -12, while "", "-", "+5" and
// "12a" give 0 with *ok false. As 0 is also a proper value, callers who must tell them apart need
// ok.
int Dialog::ItemInt(int id, bool* ok) const {
  const std::string text = ItemText(id);
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  long long v = 0;
  const size_t first = i;
  // The bound stops the loop long before v could overflow. A number cut off there is rejected
  // below, by its leftover digits or by its size.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 1000000000000LL; ++i) v = v * 10 + (text[i] - '0');
  const bool valid = i > first && i == text.size() && v <= 2147483647LL;
  if (ok != nullptr) *ok = valid;
  return valid ? static_cast<int>(negative ? -v : v) : 0;
}

void Dialog::SetItemInt(int id, int value) { SetItemText(id, std::to_string(value)); }

bool Dialog::IsChecked(int id) const {
  const ButtonControl* b = Control<ButtonControl>(id);
  return b != nullptr && b->checked;
}

// Changes the mark only: no command is sent and other radio buttons are not cleared, which Press
// does. An unchanged state causes no repaint.
void Dialog::SetCheck(int id, bool checked) {
  ButtonControl* b = Control<ButtonControl>(id);
  if (b == nullptr || b->checked == checked) return;
  b->checked = checked;
  windows_.Invalidate(Item(id));
}

void Dialog::ShowItem(int id, bool show) {
  const WinHandle h = Item(id);
  if (h == 0) return;
  windows_.ShowWindow(h, show);
  // Withdraw comes after hiding, once the control is out of use; EnableItem keeps the same order.
  if (!show) Withdraw(h);
}

void Dialog::EnableItem(int id, bool enable) {
  const WinHandle h = Item(id);
  if (h == 0 || windows_.IsEnabled(h) == enable) return;
  windows_.EnableWindow(h, enable);
  windows_.Invalidate(h);
  if (!enable) Withdraw(h);
}

void Dialog::Withdraw(WinHandle control) {
  // An open drop-down list would float on, holding the stylus.
  if (windows_.ClassName(control) == ComboBox::kClassName) windows_.Object<ComboBox>(control)->ShowDropDown(false);
  // Keys for a control that cannot be seen or used would be lost (Escape and
  // Enter with them): the dialog takes them until Tab or a tap moves on.
  if (windows_.Focus() == control) dialog_detail::FocusWindow(windows_, handle_);
}

void Dialog::MoveItem(int id, const Rect& clientRect) {
  if (const WinHandle h = Item(id)) windows_.MoveWindow(h, clientRect);
}

// Visibility is compared with the dialog's own, so in a dialog that is not visible yet a control
// that is not visible either can still receive the focus.
void Dialog::FocusItem(int id) {
  const WinHandle h = Item(id);
  if (h == 0) return;
  // A control hidden or disabled cannot take the keys: the dialog does.
  const bool usable = windows_.IsEnabled(h) && windows_.IsVisible(h) == windows_.IsVisible(handle_);
  dialog_detail::FocusWindow(windows_, usable ? h : handle_);
}

// 0 when the focus is on the dialog itself, outside it, or on a window deeper than its direct
// children.
int Dialog::FocusedId() const {
  const WinHandle f = windows_.Focus();
  return f != 0 && windows_.Parent(f) == handle_ ? windows_.Id(f) : 0;
}

WinHandle Dialog::AddControl(const ControlTemplate& control) {
  // Items are looked up by id, so a second control with the same id could not be told from the
  // first; the request is refused with 0.
  if (Item(control.id) != 0) return 0;
  ControlTemplate scaled = control;
  // Run-time controls are placed in pixels already.
  return dialog_detail::MakeControl(windows_, handle_, scaled, 1);
}

void Dialog::SetCaption(const std::string& caption) {
  windows_.SetText(frame_, caption);
  windows_.Invalidate(frame_);
}

std::string Dialog::Caption() const { return windows_.Text(frame_); }

void Dialog::ShowDoneButton(bool show) {
  // Changes this dialog's own copy of the template, which FrameProc reads for painting and for
  // taps, so the button appears and reacts together.
  template_.flags = show ? (template_.flags | kDialogDoneButton) : (template_.flags & ~kDialogDoneButton);
  windows_.Invalidate(frame_);
}

std::string Dialog::Describe() const {
  std::string out = Caption();
  auto add = [&out](const std::string& text) {
    if (text.empty()) return;
    if (!out.empty()) out += '\n';
    out += text;
  };
  // The texts of the visible windows inside, pages of a sheet included, as
  // they are drawn: accelerator marks out of buttons and group frames only.
  std::vector<WinHandle> pending{handle_};
  // A queue, so the walk goes level by level: a sheet's own controls are listed before the
  // contents of its pages.
  while (!pending.empty()) {
    const WinHandle w = pending.front();
    pending.erase(pending.begin());
    const ControlBase* c = dialog_detail::AsControl(windows_, w);
    const bool marked =
        c != nullptr && (windows_.ClassName(w) == ButtonControl::kClassName || c->kind == ControlKind::kGroup);
    add(marked ? WithoutAccelerator(windows_.Text(w)) : windows_.Text(w));
    // Only the dialog and pages are opened up; the inner windows of an ordinary control are not
    // listed.
    if (w != handle_ && windows_.ClassName(w) != kClientClass) continue;
    for (WinHandle child : windows_.Children(w))
      if (windows_.IsVisible(child)) pending.push_back(child);
  }
  return out;
}

// Does what a tap does: the mark changes first and the command follows, so the procedure already
// reads the new state. The command is sent even when the id belongs to no button.
void Dialog::Press(int id) {
  const WinHandle h = Item(id);
  if (ButtonControl* b = Control<ButtonControl>(id); b != nullptr) {
    if (b->kind == ControlKind::kCheck) SetCheck(id, !b->checked);
    if (b->kind == ControlKind::kRadio) {
      // Checks itself and clears the other radio buttons of its group: a run
      // of radio buttons, broken by another control or a group start.
      std::vector<std::vector<WinHandle>> groups(1);
      // Radio buttons 1 and 2, a check box, radio 3, then radio 4 with a group start give the
      // groups {1, 2}, {3} and {4}, so pressing 2 clears only 1. Empty groups can arise and do no
      // harm.
      for (WinHandle child : windows_.Children(handle_)) {
        const ButtonControl* c = windows_.ClassName(child) == ButtonControl::kClassName
                                     ? windows_.Object<ButtonControl>(child)
                                     : nullptr;
        if (c == nullptr || c->kind != ControlKind::kRadio) {
          groups.emplace_back();
          continue;
        }
        if ((c->style & kGroupStart) != 0) groups.emplace_back();
        groups.back().push_back(child);
      }
      for (const auto& group : groups)
        if (std::find(group.begin(), group.end(), h) != group.end())
          for (WinHandle r : group) SetCheck(windows_.Id(r), r == h);
    }
  }
  Command(id, kCommandClicked);
}

intptr_t Dialog::Command(int id, int code) {
  // Goes through ClientProc, so an OK or Cancel the procedure leaves unanswered ends the dialog
  // before this returns. The control's handle travels along, 0 when the id has no control.
  return windows_.Send(handle_, kMsgCommand, PackCommand(id, code), static_cast<intptr_t>(Item(id)));
}

void Dialog::End(int result) {
  if (ended_) return;
  // A page cannot end alone. OK and Cancel go to the sheet as commands, which its procedure may
  // refuse; any other result ends the sheet directly. The page's own ended_ stays false.
  if (Dialog* sheet = DialogOf(windows_, windows_.Parent(handle_)); sheet != nullptr && sheet != this) {
    if (result == kIdOk || result == kIdCancel)
      sheet->Command(result);
    else
      sheet->End(result);
    return;
  }
  // Set once, so the first result stands and later calls change nothing. A modal dialog needs no
  // message: DialogBox watches Ended and destroys the frame itself.
  ended_ = true;
  result_ = result;
  // A modeless dialog goes once the message under way is handled.
  if (!modal_) windows_.Post(frame_, kMsgEndModeless);
}

// Steps through the usable controls in child order and wraps round: with stops 1, 2 and 3,
// forwards from 3 gives 1 and backwards from 1 gives 3. When the focus is on none of them it
// starts at the first, or at the last going backwards.
void Dialog::MoveFocus(bool backwards) {
  std::vector<WinHandle> stops;
  for (WinHandle child : windows_.Children(handle_)) {
    const ControlBase* c = dialog_detail::AsControl(windows_, child);
    if (c != nullptr && c->TakesFocus() && windows_.IsVisible(child) && windows_.IsEnabled(child)) stops.push_back(child);
  }
  if (stops.empty()) return;
  auto at = std::find(stops.begin(), stops.end(), windows_.Focus());
  WinHandle next;
  if (at == stops.end())
    next = backwards ? stops.back() : stops.front();
  else if (backwards)
    next = at == stops.begin() ? stops.back() : *(at - 1);
  else
    next = at + 1 == stops.end() ? stops.front() : *(at + 1);
  dialog_detail::FocusWindow(windows_, next);
}

namespace dialog_detail {

WinHandle MakePage(WindowSystem& windows, Dialog& sheet, const DialogTemplate& page, DialogProc proc, intptr_t param,
                   const Rect& rect) {
  auto dialog = std::make_shared<Dialog>(windows, page, std::move(proc), param, false);
  // Created without the visible style, so the page stays hidden until it is shown by someone else.
  const WinHandle client = windows.CreateWindow(kClientClass, "", kStyleChild, rect, sheet.Handle(), page.id);
  if (client == 0) return 0;
  windows.SetObject(client, dialog);
  // The page is given the sheet's frame, so setting its caption changes the sheet's title.
  dialog->Build(sheet.Frame(), client);
  Message init{client, kMsgInitDialog, 0, param, nullptr};
  dialog->CallProc(init);
  // The opening message may have destroyed the page, in which case its handle must not be passed
  // on.
  return windows.IsWindow(client) ? client : 0;
}

}  // namespace dialog_detail

// ---- running ----

int DialogBox(WindowSystem& windows, int templateId, WinHandle owner, DialogProc proc, intptr_t param) {
  DialogTemplate t;
  // An unknown template gives -1, whereas a dialog whose window cannot be made gives kIdCancel.
  if (!FindDialogTemplate(templateId, t)) return -1;
  return DialogBox(windows, t, owner, std::move(proc), param);
}

// Blocks until the dialog ends. The owner's enabled state, the focus and the current owner window
// are noted first and put back at the end, each only if its window still exists, since the dialog
// may have destroyed it.
int DialogBox(WindowSystem& windows, const DialogTemplate& dialogTemplate, WinHandle owner, DialogProc proc,
              intptr_t param) {
  if (owner == 0) owner = windows.OwnerWindow();
  const WinHandle ownerTop = windows.IsWindow(owner) ? TopLevelOf(windows, owner) : 0;
  // Only the call that disabled the owner enables it again. A nested dialog whose owner is already
  // disabled leaves it so, and the outer dialog stays modal.
  const bool disableOwner = ownerTop != 0 && windows.IsEnabled(ownerTop);
  if (disableOwner) windows.EnableWindow(ownerTop, false);
  const WinHandle previousFocus = windows.Focus();
  const WinHandle previousOwner = windows.OwnerWindow();

  auto dialog = std::make_shared<Dialog>(windows, dialogTemplate, std::move(proc), param, true);
  const WinHandle client = Open(windows, dialog);
  // Stands when the window could not be made or was destroyed without End being called.
  int result = kIdCancel;
  if (client != 0) {
    // Dialogs opened from here on without an owner take this one as theirs.
    windows.SetOwnerWindow(client);
    Initialise(windows, *dialog);
    if (!dialog->Ended() && windows.IsWindow(client)) {
      windows.RunUntilIdle();
      // A copy: the driver may run nested dialogs that look at it too.
      if (DialogDriver driver = Driver()) driver(*dialog);
    }
    // Both conditions are needed: End only sets a flag, while a client window destroyed by its
    // handle may never have set it.
    windows.RunModalLoop([&] { return dialog->Ended() || !windows.IsWindow(client); });
    if (dialog->Ended()) result = dialog->Result();
    // The shared pointer held here keeps the dialog object readable after its window has gone, so
    // Frame can still be asked.
    windows.DestroyWindow(dialog->Frame());
  }
  windows.SetOwnerWindow(windows.IsWindow(previousOwner) ? previousOwner : 0);
  // The owner is enabled before the focus goes back, as the window that had it may lie inside the
  // owner.
  if (disableOwner && windows.IsWindow(ownerTop)) windows.EnableWindow(ownerTop, true);
  if (windows.IsWindow(previousFocus)) windows.SetFocus(previousFocus);
  return result;
}

void CloseDialog(WindowSystem& windows, WinHandle dialog, int result) {
  // Accepts the handle of any window inside the dialog. For a page, the frame hidden below is the
  // sheet's, and End passes the result up to it.
  Dialog* d = windows.IsWindow(dialog) ? DialogOf(windows, dialog) : nullptr;
  if (d == nullptr || d->Ended()) return;
  // Another dialog may run its loop above this one's: gone from view now, not then.
  windows.ShowWindow(d->Frame(), false);
  d->End(result);
}

WinHandle CreateDialog(WindowSystem& windows, int templateId, WinHandle owner, DialogProc proc, intptr_t param) {
  DialogTemplate t;
  if (!FindDialogTemplate(templateId, t)) return 0;
  return CreateDialog(windows, t, owner, std::move(proc), param);
}

WinHandle CreateDialog(WindowSystem& windows, const DialogTemplate& dialogTemplate, WinHandle, DialogProc proc,
                       intptr_t param) {
  auto dialog = std::make_shared<Dialog>(windows, dialogTemplate, std::move(proc), param, false);
  const WinHandle client = Open(windows, dialog);
  if (client != 0) Initialise(windows, *dialog);
  // 0 when the window could not be made or the opening message destroyed it. A dialog that merely
  // ended while opening still returns its handle, as its frame goes only when the posted message
  // is handled.
  return windows.IsWindow(client) ? client : 0;
}

}  // namespace platform
