#pragma once
// Actions on the file browser (dialog 156) and the folder chooser (dialog 150)
// for a DialogScript:
//
//   script.Act(156, guitest::ChooseRow("alps.trk"));       // open: select the row, OK
//   script.Type(156, 1053, "new.trk");                      // save: type the name, OK
//   script.Act(156, [](platform::Dialog& d) {
//     guitest::DoubleTapRow(d, "2024");                     // into a folder
//     guitest::ChooseRow("a.trk")(d);
//   });
//   script.Act(150, guitest::ChooseFolder({"~", "maps"}));  // the folder chooser
//
// The browser lists the request's start folder first, so a test sets
// TFileRequest::initialDir to the folder it means.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/list_view.h"
#include "platform/tree_view.h"
#include "tests/common/dialog_script.h"

namespace guitest {

constexpr int kFileList = 1045;

// The row of the browser's list whose name is `name`, -1 when none.
inline int FileRow(platform::Dialog& d, const std::string& name) {
  platform::ListView* list = d.Control<platform::ListView>(kFileList);
  if (list == nullptr) return -1;
  for (int r = 0; r < list->ItemCount(); ++r)
    if (list->ItemText(r) == name) return r;
  return -1;
}

// Selects the row named `name` as a tap does; false (and a failure) when none.
inline bool SelectRow(platform::Dialog& d, const std::string& name) {
  const int row = FileRow(d, name);
  if (row < 0) {
    ADD_FAILURE() << "no row \"" << name << "\" in dialog " << d.Id() << ": " << d.Describe();
    return false;
  }
  d.Control<platform::ListView>(kFileList)->Select(row);
  d.Windows().RunUntilIdle();
  return true;
}

// A double tap on the row named `name`: a folder is entered, a file chosen.
inline void DoubleTapRow(platform::Dialog& d, const std::string& name) {
  if (!SelectRow(d, name)) return;
  platform::ListViewNotify n;
  n.header = {d.Item(kFileList), kFileList, platform::kNotifyDoubleClick};
  n.row = FileRow(d, name);
  d.Windows().Send(d.Handle(), platform::kMsgNotify, kFileList, reinterpret_cast<intptr_t>(&n));
  d.Windows().RunUntilIdle();
}

// Selects the row named `name` and presses OK.
inline DialogScript::Action ChooseRow(std::string name) {
  return [name](platform::Dialog& d) {
    if (SelectRow(d, name)) d.Press(platform::kIdOk);
  };
}

constexpr int kFolderTree = 1076;

// The folder chooser's item reached from its "root" item through the items
// named `way` (a root shows as its path, "~" for the home folder), opening
// each on the way; 0 (and a failure) when one is missing.
inline platform::TreeItem FolderItem(platform::Dialog& d, const std::vector<std::string>& way) {
  platform::TreeView* tree = d.Control<platform::TreeView>(kFolderTree);
  if (tree == nullptr) return 0;
  platform::TreeItem item = tree->Children(platform::kTreeRoot).at(0);
  for (const std::string& name : way) {
    tree->Expand(item, true);
    platform::TreeItem next = 0;
    for (platform::TreeItem c : tree->Children(item))
      if (tree->ItemText(c) == name) next = c;
    if (next == 0) {
      ADD_FAILURE() << "no folder \"" << name << "\" under \"" << tree->ItemText(item) << "\"";
      return 0;
    }
    item = next;
  }
  return item;
}

// Selects the folder reached through `way` and presses OK.
inline DialogScript::Action ChooseFolder(std::vector<std::string> way) {
  return [way](platform::Dialog& d) {
    const platform::TreeItem item = FolderItem(d, way);
    if (item == 0) return;
    d.Control<platform::TreeView>(kFolderTree)->Select(item);
    d.Press(platform::kIdOk);
  };
}

}  // namespace guitest
