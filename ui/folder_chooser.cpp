// The folder chooser, dialog 150: a tree of the folders under the user's roots
// that grows as the user opens it.
#include <string>
#include <vector>

#include "app/shell_services.h"
#include "platform/dialog.h"
#include "platform/tree_view.h"
#include "services/file_finder.h"
#include "ui/file_browser.h"
#include "ui/file_browser_model.h"
#include "ui/file_icons.h"

namespace {

constexpr int kChooserId = 150;
constexpr int kTree = 1076;

const platform::DialogTemplate& ChooserTemplate() {
  static const platform::DialogTemplate t{kChooserId,
                                          "",
                                          {0, 0, 240, 294},
                                          platform::kDialogDoneButton | platform::kDialogFullScreen,
                                          {{platform::ControlKind::kTreeView, kTree, {2, 2, 238, 292}, ""}}};
  return t;
}

// One open chooser: the folder model and the tree item of each of its nodes.
struct Chooser {
  TFolderChooser model;
  std::vector<platform::TreeItem> items;  // by node; 0 while not in the tree
  std::vector<bool> filled;               // children put into the tree
  Chooser(const std::vector<DString>& roots, const DString& initial) : model(roots, initial) {}
};

// Puts the subfolders of a node into the tree once (listing them first when
// the model has not yet).
void Fill(platform::TreeView& tree, Chooser& c, int node) {
  // The tree view is filled one level at a time: the caller must already have put the node itself
  // into the tree, since its item becomes the parent of the new ones.
  TFolderTree& folders = c.model.Tree();
  // A second expansion of the same node must not insert its children twice. The size is tested
  // first because the array may be shorter than the node's index until the resize below.
  if (static_cast<size_t>(node) < c.filled.size() && c.filled[node]) return;
  folders.Expand(node);
  // Expand may have added nodes at the end of the model, so both arrays grow to the new count
  // before a child's index is used in them.
  c.items.resize(folders.Count(), 0);
  c.filled.resize(folders.Count(), false);
  c.filled[node] = true;
  for (int child : folders.At(node).children) {
    const TFolderTree::Node& n = folders.At(child);
    // The node's index travels as the item's parameter; TreeNotice and the OK command read it back
    // to get from a tree item to its folder.
    c.items[child] = tree.InsertItem(c.items[node], platform::kTreeLast, n.name.Text(), 0, 1, child, n.expandable);
  }
}

void OpenChooser(platform::Dialog& d, Chooser& c, const std::string& caption) {
  WaitCursor wait;
  d.SetCaption(caption);
  ShellDoneButton(d.Windows(), d.Handle(), 1);
  platform::TreeView& tree = *d.Control<platform::TreeView>(kTree);
  const platform::OwnedPixels565& images = FileBrowserImages();
  tree.SetImageList(images.View(), kFileImagesKey);
  // The model may hold more nodes than the roots by now, but none has a tree item yet, so the
  // arrays start at 0 and false.
  c.items.assign(c.model.Tree().Count(), 0);
  c.filled.assign(c.model.Tree().Count(), false);
  // Inserted by hand, as Fill adds children and never the node it is given.
  c.items[TFolderTree::kRoot] =
      tree.InsertItem(platform::kTreeRoot, platform::kTreeLast, "root", 0, 1, TFolderTree::kRoot, true);
  // The way down to the initial folder, opened.
  std::vector<int> way;
  // Climbs by parent until the root's -1, putting each node in front: an initial node 5 under node
  // 2 under the root gives {0, 2, 5}.
  for (int n = c.model.Initial(); n >= 0; n = c.model.Tree().At(n).parent) way.insert(way.begin(), n);
  // Stops short of the last node: for {0, 2, 5} nodes 0 and 2 are filled, which gives node 5 its
  // item, and 5 itself stays closed.
  for (size_t i = 0; i + 1 < way.size(); ++i) {
    Fill(tree, c, way[i]);
    tree.Expand(c.items[way[i]], true);
  }
  const platform::TreeItem shown = c.items[c.model.Initial()];
  tree.SetDropHighlight(shown);
  tree.Select(shown);
  tree.SetFirstVisible(shown);
  // The way is then just {0} and the loop above made no turn, so the root is opened here.
  if (c.model.Initial() == TFolderTree::kRoot) tree.Expand(shown, true);
}

intptr_t TreeNotice(platform::Dialog& d, Chooser& c, const platform::TreeViewNotify& n) {
  platform::TreeView& tree = *d.Control<platform::TreeView>(kTree);
  switch (n.header.code) {
    case platform::kTreeItemExpanding:
      if (n.expand) {
        WaitCursor wait;
        // Filled while the expansion is being announced, so the subfolders are there when the item
        // opens. Collapsing removes nothing.
        Fill(tree, c, static_cast<int>(tree.ItemParam(n.newItem)));
      }
      return 0;
    case platform::kTreeSelChanged:
      // The highlight follows the selection, as OpenChooser set both on the same item.
      tree.SetDropHighlight(n.newItem);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

bool Dialogo_Elige_Carpeta(const char* title, DString& folder) {
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (ws == nullptr) return false;
  // A static's initializer runs once, so later calls do not register the template again.
  static const bool registered = (platform::RegisterDialogTemplate(ChooserTemplate()), true);
  (void)registered;
  std::string caption = title ? title : "";
  // Drops the first '&' of a menu caption: "Choose &folder" becomes "Choose folder".
  const size_t amp = caption.find('&');
  if (amp != std::string::npos) caption.erase(amp, 1);
  Chooser c(FolderChooserRoots(), folder);
  DString chosen;
  auto proc = [&](platform::Dialog& d, platform::Message& m) -> intptr_t {
    switch (m.code) {
      case platform::kMsgInitDialog:
        OpenChooser(d, c, caption);
        return 1;
      case platform::kMsgNotify: {
        const auto* h = reinterpret_cast<const platform::NotifyHeader*>(m.lparam);
        // The id is tested before the cast, because the larger structure is expected from the tree
        // alone.
        return h->id == kTree ? TreeNotice(d, c, *reinterpret_cast<const platform::TreeViewNotify*>(m.lparam)) : 0;
      }
      case platform::kMsgCommand:
        if (platform::CommandId(m) == platform::kIdOk) {
          const platform::TreeView& tree = *d.Control<platform::TreeView>(kTree);
          const platform::TreeItem caret = tree.Selection();
          // With no item selected, or a folder the model does not accept, the dialog stays open.
          if (caret != 0 && c.model.Ok(static_cast<int>(tree.ItemParam(caret)), chosen)) d.End(platform::kIdOk);
          return 1;
        }
        return 0;
      default:
        return 0;
    }
  };
  // The caller's folder is written after OK alone; a cancel leaves it as it was.
  if (platform::DialogBox(*ws, kChooserId, 0, proc) != platform::kIdOk) return false;
  folder = chosen;
  return true;
}
