#pragma once
// The tree view of dialogs: items with a text, two 16-pixel images (normal and
// selected), a parameter and children, expanded and collapsed by the person or
// the program; an item can show its expand button before it has children so
// that its children are made only when it is first expanded.
//
// Notifications (kMsgNotify to the dialog, lparam a TreeViewNotify):
// kTreeItemExpanding before an item opens or closes (fill the children there;
// a non-zero answer keeps it as it is), kTreeItemExpanded after,
// kTreeSelChanged when the selection moves, kNotifyDoubleClick and
// kGestureHold on an item.
#include <string>
#include <vector>

#include "platform/dialog_controls.h"
#include "platform/list_view.h"

namespace platform {

constexpr int kTreeSelChanged = -402;
constexpr int kTreeItemExpanding = -405;
constexpr int kTreeItemExpanded = -406;

// Tree items are small positive integers; 0 is none, and the root when a parent is asked for.
using TreeItem = int;
constexpr TreeItem kTreeRoot = 0;
constexpr TreeItem kTreeLast = -1;   // insert after the last child
constexpr TreeItem kTreeFirst = -2;  // insert before the first child

struct TreeViewNotify {
  NotifyHeader header;
  bool expand = false;  // the expand notices: opening (true) or closing
  TreeItem oldItem = 0;
  TreeItem newItem = 0;  // the item the notice is about
  intptr_t oldParam = 0;
  intptr_t newParam = 0;
  Point point;
};

class TreeView : public ControlBase {
 public:
  static constexpr const char* kClassName = "TREEVIEW";

  // Inserts an item under `parent` after `after` (an item, kTreeFirst or
  // kTreeLast); 0 when the parent is unknown. `hasChildren` shows the expand
  // button before any child is inserted.
  TreeItem InsertItem(TreeItem parent, TreeItem after, const std::string& text, int image = -1,
                      int selectedImage = -1, intptr_t param = 0, bool hasChildren = false);
  // Deletes an item with its children.
  bool DeleteItem(TreeItem item);
  void DeleteAllItems();
  bool Exists(TreeItem item) const;
  int Count() const;

  std::string ItemText(TreeItem item) const;
  bool SetItemText(TreeItem item, const std::string& text);
  intptr_t ItemParam(TreeItem item) const;
  bool SetItemImages(TreeItem item, int image, int selectedImage);
  void SetHasChildren(TreeItem item, bool hasChildren);
  TreeItem Parent(TreeItem item) const;
  std::vector<TreeItem> Children(TreeItem item) const;
  int Depth(TreeItem item) const;

  // Opens or closes an item, with the notices; false when refused or unknown.
  bool Expand(TreeItem item, bool expand);
  bool IsExpanded(TreeItem item) const;
  // Selects an item (0: none) and tells the dialog.
  void Select(TreeItem item);
  TreeItem Selection() const { return selected_; }
  // Marks an item as a drop target (0: none).
  void SetDropHighlight(TreeItem item);
  TreeItem DropHighlight() const { return drop_; }
  // Opens the item's ancestors and scrolls it into view.
  void EnsureVisible(TreeItem item);
  // Scrolls so that the item is the first row shown.
  void SetFirstVisible(TreeItem item);
  TreeItem FirstVisible() const;
  // The items shown, top to bottom (the expanded tree flattened).
  const std::vector<TreeItem>& VisibleItems() const;
  void SetImageList(const Pixels565& images, uint16_t key);
  int RowHeight() const;
  // The item under a control point, 0 none; `onButton` tells a tap on its expand button.
  TreeItem HitTest(Point p, bool* onButton = nullptr) const;
  // The row of an item in control coordinates (empty when it does not show).
  Rect ItemRect(TreeItem item) const;

  static intptr_t Proc(WindowSystem& windows, Message& m);

 private:
  struct Node {
    std::string text;
    int image = -1;
    int selectedImage = -1;
    intptr_t param = 0;
    TreeItem parent = 0;
    std::vector<TreeItem> children;
    bool expanded = false;
    bool hasChildren = false;
    bool alive = false;
  };
  Node* Find(TreeItem item);
  const Node* Find(TreeItem item) const;
  void Changed();  // the shown rows changed
  Rect RowsArea() const;
  int Fit() const;
  void Paint(const PaintContext& pc);
  void Stylus(Message& m);
  void Key(uint32_t key);
  intptr_t Notify(int code, TreeItem oldItem, TreeItem newItem, bool expand = false, Point p = {});
  void Collect(TreeItem item, std::vector<TreeItem>& out) const;

  std::vector<Node> nodes_{Node{}};  // [0] is the root
  mutable std::vector<TreeItem> visible_;
  mutable bool visibleStale_ = true;
  TreeItem selected_ = 0;
  TreeItem drop_ = 0;
  dialog_detail::RowScroll scroll_;
  bool scrollCapture_ = false;
  OwnedPixels565 images_;
  uint16_t key_ = 0;
};

}  // namespace platform
