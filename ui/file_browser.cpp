/*
 * Runs the file browser dialog over a TFileBrowser, which holds the folder, filter, listing and
 * name; the functions here copy that state into the controls and the user's actions back into it.
 * Both entry points meet in RunBrowser, whose dialog procedure hands the opening, the commands and
 * the list's notices to OpenBrowser, BrowserCommand and ListNotice. A change of folder or filter
 * ends in ShowListing. List rows are tied to entries by their parameter and not by their position,
 * so that they can be sorted freely.
 */
#include "ui/file_browser.h"

#include <string>

#include "app/shell_services.h"
#include "platform/dialog.h"
#include "platform/combo_box.h"
#include "platform/dialog_controls.h"
#include "platform/list_view.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "ui/dialogo_modal.h"
#include "ui/file_browser_model.h"
#include "ui/file_icons.h"

namespace {

using platform::ControlKind;

constexpr int kBrowserId = 156;
enum BrowserControl : int {
  kList = 1045,
  kFolderText = 1046,
  kFilterCombo = 1017,
  kNameEdit = 1053,
  kChooseFolder = 1100,
  kFolderLabel = 1101,
  kNameLabel = 1102,
  kTypeLabel = 1103,
  kUp = 1104,
  kInputPanel = 1193,
};

// The layout on a 240 x 320 screen (the client area below the caption bar).
const platform::DialogTemplate& BrowserTemplate() {
  static const platform::DialogTemplate t{
      kBrowserId,
      "",
      {0, 0, 240, 294},
      platform::kDialogDoneButton | platform::kDialogFullScreen,
      {{ControlKind::kStatic, kFolderLabel, {2, 5, 40, 21}, "Folder"},
       {ControlKind::kStatic, kFolderText, {42, 5, 186, 21}, ""},
       {ControlKind::kButton, kChooseFolder, {188, 3, 212, 23}, "..."},
       {ControlKind::kButton, kUp, {214, 3, 238, 23}, "Up"},
       {ControlKind::kListView, kList, {2, 26, 238, 236}, ""},
       {ControlKind::kStatic, kNameLabel, {2, 243, 40, 259}, "Name"},
       {ControlKind::kEdit, kNameEdit, {42, 240, 206, 260}, "", 0, 250},
       {ControlKind::kButton, kInputPanel, {208, 240, 238, 260}, "kbd"},
       {ControlKind::kStatic, kTypeLabel, {2, 269, 40, 285}, "Type"},
       {ControlKind::kComboList, kFilterCombo, {42, 266, 238, 286}, ""}}};
  return t;
}

// The input panel toggle of button 1193, kept between openings.
bool g_panel_up = false;

void ShowName(platform::Dialog& d, TFileBrowser& b) {
  // Text that already matches is not written again, so the edit is left undisturbed.
  if (d.ItemText(kNameEdit) != b.name.Text()) d.SetItemText(kNameEdit, b.name.Text());
}

// The listing into the list view, in listing order; each row's parameter is
// its entry's index.
void ShowListing(platform::Dialog& d, TFileBrowser& b) {
  d.SetItemText(kFolderText, FolderForDisplay(b.Folder().Text()).Text());
  ShowName(d, b);
  platform::ListView* list = d.Control<platform::ListView>(kList);
  // The rows are rebuilt from nothing because their parameters are indices into the listing, and
  // those of an earlier listing mean nothing in the new one.
  list->DeleteAllItems();
  const VectorP<TFileItems>& items = b.Items();
  for (int i = 0; i < items.Count(); ++i) {
    const TFileItems& item = items[i];
    // The first i is the position asked for, the last one the row's parameter. Image 0 serves the
    // folders, and a file's image comes from its extension.
    const int row = list->InsertItem(i, item.name.Text(), item.folder ? 0 : Icono_Extension(item.extension.Text()), i);
    // A folder's size and date columns stay empty.
    if (item.folder) continue;
    list->SetItemText(row, kColumnSize, SizeText(item.size).Text());
    list->SetItemText(row, kColumnDate, DateText(item.time).Text());
  }
}

// Used for the opening only: after Up, GoTo, DoubleTap or SelectFilter the callers go straight to
// ShowListing and rely on b.Items() being up to date.
void List(platform::Dialog& d, TFileBrowser& b) {
  WaitCursor wait;
  b.List();
  ShowListing(d, b);
}

// The entry of the selected row, -1 when none.
int SelectedEntry(platform::Dialog& d) {
  platform::ListView* list = d.Control<platform::ListView>(kList);
  const int row = list->SelectedRow();
  // Once sorted, row and entry differ: if row 0 carries parameter 5, the answer is 5.
  return row < 0 ? -1 : static_cast<int>(list->ItemParam(row));
}

void LowerInputPanel(platform::Dialog& d) {
  // 1 asks for the panel down and 0 for it up, as in the toggle button. This runs before every
  // End, so the panel does not outlast the dialog and the next opening starts with the flag false.
  ShellSipPreference(d.Handle(), 1);
  g_panel_up = false;
}

void OpenBrowser(platform::Dialog& d, TFileBrowser& b, const TFileRequest& request) {
  d.SetCaption(request.title.Text());
  d.SetItemText(kFolderLabel, LanguageText("Windows", 18).Text());
  d.SetItemText(kNameLabel, LanguageText("Windows", 19).Text());
  d.SetItemText(kTypeLabel, LanguageText("Windows", 20).Text());
  d.SetItemText(kUp, LanguageText("ZarerADE", 252).Text());
  d.SetItemText(kInputPanel, LanguageText("ZarerADE", 253).Text());
  ShellDoneButton(d.Windows(), d.Handle(), 1);
  platform::ComboBox* combo = d.Control<platform::ComboBox>(kFilterCombo);
  combo->ResetContent();
  const TFileFilters& filters = b.Filters();
  for (int i = 0; i < filters.Count(); ++i) combo->AddString(filters.names[i].Text());
  // filterIndex counts from 1 and the combo from 0, so filterIndex 2 selects row 1.
  combo->SetCurSel(request.filterIndex - 1);
  platform::ListView* list = d.Control<platform::ListView>(kList);
  const platform::OwnedPixels565& images = FileBrowserImages();
  list->SetImageList(images.View(), kFileImagesKey);
  list->SetFullRowSelect(true);
  // The widths are multiplied by the dialog's scale: at scale 2 the name column gets 340.
  const int s = d.Scale();
  list->InsertColumn(kColumnName, LanguageText("Windows", 19).Text(), 170 * s);
  list->InsertColumn(kColumnSize, LanguageText("Windows", 21).Text(), 50 * s);
  list->InsertColumn(kColumnDate, LanguageText("ZarerADE", 11).Text(), 120 * s);
  // Comes last, since ShowListing fills columns and uses images that must be in place by then.
  List(d, b);
}

void Sort(platform::Dialog& d, TFileBrowser& b, int column) {
  const VectorP<TFileItems>& items = b.Items();
  // The sort hands over row parameters, which are entry indices. Asking FileItemBefore both ways
  // turns its yes or no into -1, 1, or 0 for equal entries. Only the rows move; b.Items() keeps
  // its order, so the parameters stay right.
  d.Control<platform::ListView>(kList)->SortItems([&](intptr_t x, intptr_t y) {
    const int a = static_cast<int>(x), c = static_cast<int>(y);
    return FileItemBefore(items, column, a, c) ? -1 : FileItemBefore(items, column, c, a) ? 1 : 0;
  });
}

intptr_t ListNotice(platform::Dialog& d, TFileBrowser& b, const platform::ListViewNotify& n) {
  const platform::ListView* list = d.Control<platform::ListView>(kList);
  // A notice may carry no valid row, which gives -1. Tap receives that value too and has to accept
  // it, while a double tap stops on it.
  const int entry = n.row >= 0 && n.row < list->ItemCount() ? static_cast<int>(list->ItemParam(n.row)) : -1;
  switch (n.header.code) {
    case platform::kListItemChanged:
      // A row newly selected (a tap or the arrow keys) counts as a tap on it.
      if ((n.newState & platform::kRowSelected) == 0 || (n.oldState & platform::kRowSelected) != 0) return 1;
      // A tap that also selects its row can arrive both as a change and as a click, so Tap may run
      // twice for the same entry.
      [[fallthrough]];
    case platform::kNotifyClick:
      b.Tap(entry);
      ShowName(d, b);
      return 1;
    case platform::kNotifyDoubleClick: {
      if (entry < 0) return 1;
      WaitCursor wait;  // a folder is listed
      // True ends the dialog with the choice made; false keeps it open, and the listing is drawn
      // again for the folder now current.
      if (b.DoubleTap(entry)) {
        LowerInputPanel(d);
        d.End(platform::kIdOk);
      } else {
        ShowListing(d, b);
      }
      return 1;
    }
    case platform::kListColumnClick:
      Sort(d, b, n.column);
      return 1;
    default:
      return 0;
  }
}

intptr_t BrowserCommand(platform::Dialog& d, TFileBrowser& b, int id, int code) {
  switch (id) {
    case platform::kIdOk: {
      // Ok may change the folder, so a copy from before the call is what tells a folder entered
      // from a name refused. With the folder unchanged and the name empty, nothing happens and the
      // dialog stays open.
      const DString folder = b.Folder();
      if (b.Ok(SelectedEntry(d))) {
        LowerInputPanel(d);
        d.End(platform::kIdOk);
      } else if (b.Folder() != folder) {
        ShowListing(d, b);  // a typed folder was entered
      } else if (!b.name.IsEmpty()) {
        // Saving takes any file name in a folder that exists.
        const std::string text = (b.Saving() ? "No such folder: " : "No such file or folder: ") +
                                 std::string(b.name.Text());
        platform::MessageBox(d.Windows(), d.Handle(), text, d.Caption(), 16);
      }
      return 1;
    }
    case platform::kIdCancel:
      LowerInputPanel(d);
      d.End(platform::kIdCancel);
      return 1;
    case kUp: {
      WaitCursor wait;
      if (b.Up()) ShowListing(d, b);
      return 1;
    }
    case kChooseFolder: {
      // The folder dialog works on a copy, so cancelling it leaves the browser where it was.
      DString folder = b.Folder();
      if (Dialogo_Elige_Carpeta(LanguageText("Windows", 17).Text(), folder)) {
        WaitCursor wait;
        b.GoTo(folder);
        ShowListing(d, b);
      }
      return 1;
    }
    case kInputPanel:
      g_panel_up = !g_panel_up;
      ShellSipPreference(d.Handle(), g_panel_up ? 0 : 1);
      // The focus returns from the button to the name edit, so that what is typed on the panel
      // lands there.
      d.FocusItem(kNameEdit);
      return 1;
    case kNameEdit:
      // Keeps b.name equal to the text on screen, which is what Ok judges. The 250 matches the
      // limit given to this edit in the template.
      if (code == platform::kCommandEditChange) b.name = Texto_Item(d, kNameEdit, 250);
      return 1;
    case kFilterCombo:
      if (code == platform::kCommandSelChange) {
        WaitCursor wait;
        b.SelectFilter(d.Control<platform::ComboBox>(kFilterCombo)->CurSel());
        ShowListing(d, b);
      }
      return 1;
    default:
      return 0;
  }
}

bool RunBrowser(TFileRequest& request, TVecDatosSubtipo* types, FileListingCallback callback, void* context,
                bool save) {
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  // With no window system the result is false, the same as a cancelled dialog.
  if (ws == nullptr) return false;
  // A static is initialised once per process, so the template is registered at the first opening
  // only; the comma expression supplies the value.
  static const bool registered = (platform::RegisterDialogTemplate(BrowserTemplate()), true);
  (void)registered;
  // The procedure below captures this object and the request by reference. That holds because
  // DialogBox returns only when the dialog has ended, while both still exist.
  TFileBrowser b(request, types, callback, context, save);
  auto proc = [&](platform::Dialog& d, platform::Message& m) -> intptr_t {
    switch (m.code) {
      case platform::kMsgInitDialog:
        OpenBrowser(d, b, request);
        return 1;
      case platform::kMsgCommand:
        return BrowserCommand(d, b, platform::CommandId(m), platform::CommandCode(m));
      case platform::kMsgNotify: {
        const auto* h = reinterpret_cast<const platform::NotifyHeader*>(m.lparam);
        // The sender is checked before the cast to ListViewNotify: a notice from another control
        // need not have more than the common header.
        if (h->id != kList) return 0;
        return ListNotice(d, b, *reinterpret_cast<const platform::ListViewNotify*>(m.lparam));
      }
      default:
        return 0;
    }
  };
  return platform::DialogBox(*ws, kBrowserId, request.owner, proc) == platform::kIdOk;
}

}  // namespace

bool ChooseFileDialog(TFileRequest& request, TVecDatosSubtipo* types, FileListingCallback callback, void* context) {
  return RunBrowser(request, types, callback, context, false);
}

bool ChooseFileSaveDialog(TFileRequest& request, TVecDatosSubtipo* types, FileListingCallback callback,
                          void* context) {
  return RunBrowser(request, types, callback, context, true);
}
