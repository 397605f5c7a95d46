#pragma once
// What the file browser and the folder chooser do with the user's actions,
// apart from their windows: the dialogs pass each action here and show the
// outcome, so the behaviour is the same whatever draws it.
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "ui/file_browser.h"
#include "ui/file_list.h"
#include "ui/folder_tree.h"

class TFileBrowser {
 public:
  // The request must outlive the browser. A filter index outside the filter
  // list is a container error (fatal): callers always pass one of the list.
  TFileBrowser(TFileRequest& request, TVecDatosSubtipo* types, FileListingCallback callback, void* context,
               bool save);

  const TFileFilters& Filters() const { return filters_; }
  const DString& Folder() const { return folder_; }
  const VectorP<TFileItems>& Items() const { return items_; }
  bool Saving() const { return save_; }
  // The name edit's text (the dialog keeps it in step both ways).
  DString name;

  // Lists the current folder; in open mode the name edit is emptied.
  void List();
  // A single tap on entry i: a file's name goes into the name edit; a folder
  // empties it in open mode.
  void Tap(int i);
  // A double tap on entry i: true when it chose a file (the dialog ends with
  // OK); a folder is entered and listed.
  bool DoubleTap(int i);
  // OK with entry `selected` highlighted (-1: none): true when a file was
  // chosen and written into the request. A typed name may be a path (whole,
  // or from the listed folder): an existing folder is listed (false; the
  // dialog shows the new listing). In save mode the name edit decides: a
  // plain file name (IsPlainFileName) is a file of the listed folder, a path
  // a file of its folder when that folder exists. In open mode a typed name
  // other than the selected row's that names an existing file is chosen;
  // anything else leaves the selection to decide.
  bool Ok(int selected);
  // Up one folder and list; false when already at the top.
  bool Up();
  // Another folder (from the folder chooser) and list.
  void GoTo(const DString& folder);
  // Filter `selection` (0-based) picked: the request remembers it; when
  // opening, a file kind with a folder of its own goes there (saving stays in
  // the folder); the folder is listed.
  void SelectFilter(int selection);

 private:
  bool Choose(const char* fileName);
  bool Save_Name();

  TFileRequest& request_;
  TVecDatosSubtipo* types_;
  FileListingCallback callback_;
  void* context_;
  bool save_;
  TFileFilters filters_;
  DString folder_;
  VectorP<TFileItems> items_;
};

class TFolderChooser {
 public:
  // The tree from `roots`, opened at `initial` (see TFolderTree::Reveal).
  TFolderChooser(const std::vector<DString>& roots, const DString& initial);
  TFolderTree& Tree() { return tree_; }
  // The item shown highlighted at the start.
  int Initial() const { return initial_; }
  // OK with `caret` (-1: none): true, and `chosen` its path, for a folder
  // item; the "root" item or none keeps the dialog open.
  bool Ok(int caret, DString& chosen) const;

 private:
  TFolderTree tree_;
  int initial_;
};
