#include "ui/file_browser_model.h"

#include "core/fatal.h"
#include "core/filenames.h"
#include "elements/tipos_fichero.h"

namespace {

// The pattern list of a 1-based filter index; outside the list a container error.
const DString& Patterns(const TFileFilters& filters, int index) {
  if (index < 1 || index > filters.Count()) RaiseContainerError(7);
  return filters.patterns[index - 1];
}

}  // namespace

TFileBrowser::TFileBrowser(TFileRequest& request, TVecDatosSubtipo* types, FileListingCallback callback,
                           void* context, bool save)
    : request_(request), types_(types), callback_(callback), context_(context), save_(save) {
  SplitFilter(request.filter.Text(), filters_);
  Patterns(filters_, request.filterIndex);
  // A caller that hands a whole path gets its name in the edit.
  name = FileNameOf(request.file.Text());
  folder_ = request.initialDir.IsEmpty() ? DString("/") : request.initialDir;
  if (folder_.CharAt(folder_.Length() - 1) != '/') folder_ += '/';
}

void TFileBrowser::List() {
  if (!save_) name.Clear();
  ListFolderItems(folder_.Text(), Patterns(filters_, request_.filterIndex).Text(), callback_, context_, items_);
}

void TFileBrowser::Tap(int i) {
  if (i < 0 || i >= items_.Count()) return;
  if (!items_[i].folder) name = items_[i].name;
  else if (!save_) name.Clear();
}

bool TFileBrowser::DoubleTap(int i) {
  if (i < 0 || i >= items_.Count()) return false;
  if (!items_[i].folder) return Choose(items_[i].name.Text());
  EnterFolder(folder_, items_[i].name.Text());
  List();
  return false;
}

bool TFileBrowser::Ok(int selected) {
  if (save_) return Save_Name();
  const bool fila = selected >= 0 && selected < items_.Count() && !items_[selected].folder;
  if (!name.IsEmpty() && !(fila && name == items_[selected].name)) {
    // A name typed when opening: a path, whole or from the listed folder.
    const DString ruta = IsAbsolutePath(name.Text()) ? name : JoinPath(folder_.Text(), name.Text());
    if (FileExists(ruta.Text())) {
      request_.file = ruta;
      return true;
    }
    if (DirectoryExists(ruta.Text())) {
      GoTo(ruta.CharAt(ruta.Length() - 1) == '/' ? ruta : ruta + "/");
      return false;
    }
  }
  if (!fila) return false;
  return Choose(items_[selected].name.Text());
}

bool TFileBrowser::Save_Name() {
  if (name.IsEmpty()) return false;
  const DString ruta = IsAbsolutePath(name.Text()) ? name : JoinPath(folder_.Text(), name.Text());
  if (DirectoryExists(ruta.Text())) {
    GoTo(ruta.CharAt(ruta.Length() - 1) == '/' ? ruta : ruta + "/");
    return false;
  }
  if (IsPlainFileName(name.Text())) return Choose(name.Text());
  // A path: a new or existing file in a folder that exists.
  DString carpeta = DirectoryOf(ruta.Text());
  if (carpeta.IsEmpty()) carpeta = "/";
  if (!IsPlainFileName(FileNameOf(ruta.Text()).Text()) || !DirectoryExists(carpeta.Text())) return false;
  request_.file = ruta;
  return true;
}

bool TFileBrowser::Choose(const char* fileName) {
  request_.file = JoinPath(folder_.Text(), fileName);
  return true;
}

bool TFileBrowser::Up() {
  if (!ParentFolder(folder_)) return false;
  List();
  return true;
}

void TFileBrowser::GoTo(const DString& folder) {
  folder_ = folder;
  List();
}

void TFileBrowser::SelectFilter(int selection) {
  Patterns(filters_, selection + 1);
  request_.filterIndex = selection + 1;
  // A file is saved where the user went: another type changes the name's
  // extension, not the folder. Opening goes to the kind's own folder.
  if (!save_ && types_ && selection < types_->Count() && types_->Get(selection) && !(*types_)[selection].carpeta.IsEmpty())
    folder_ = (*types_)[selection].carpeta;
  List();
}

TFolderChooser::TFolderChooser(const std::vector<DString>& roots, const DString& initial)
    : tree_(roots), initial_(tree_.Reveal(initial.Text())) {}

bool TFolderChooser::Ok(int caret, DString& chosen) const {
  if (caret <= TFolderTree::kRoot || caret >= tree_.Count()) return false;
  chosen = tree_.At(caret).path;
  return true;
}
