// The tree view: its items, the rows the expanded tree shows, their paint,
// and the stylus and keys.
#include "platform/tree_view.h"

#include <algorithm>

namespace platform {

// ---- items ----

TreeView::Node* TreeView::Find(TreeItem item) {
  // The root's node never has `alive` set, so it is answered before the check below. Negative ids
  // such as kTreeLast, ids past the table and deleted items give null. The pointer goes into
  // nodes_ and dangles once an insert grows the table.
  if (item == kTreeRoot) return &nodes_[0];
  if (item < 0 || item >= static_cast<int>(nodes_.size()) || !nodes_[static_cast<size_t>(item)].alive) return nullptr;
  return &nodes_[static_cast<size_t>(item)];
}

const TreeView::Node* TreeView::Find(TreeItem item) const { return const_cast<TreeView*>(this)->Find(item); }

bool TreeView::Exists(TreeItem item) const { return item != kTreeRoot && Find(item) != nullptr; }

int TreeView::Count() const {
  return static_cast<int>(std::count_if(nodes_.begin() + 1, nodes_.end(), [](const Node& n) { return n.alive; }));
}

// An item's id is its index in nodes_, and freed slots are not reused: insert 1 and 2, delete 1,
// and the next item is 3.
TreeItem TreeView::InsertItem(TreeItem parent, TreeItem after, const std::string& text, int image, int selectedImage,
                              intptr_t param, bool hasChildren) {
  if (Find(parent) == nullptr) return 0;
  Node node;
  node.text = text;
  node.image = image;
  node.selectedImage = selectedImage;
  node.param = param;
  node.parent = parent;
  node.hasChildren = hasChildren;
  node.alive = true;
  nodes_.push_back(std::move(node));
  const TreeItem item = static_cast<TreeItem>(nodes_.size() - 1);
  // Looked up only after push_back, which may move the nodes and leave an earlier pointer
  // dangling.
  std::vector<TreeItem>& siblings = Find(parent)->children;
  // The end serves kTreeLast and an `after` that is no child of this parent. With children {4, 7}
  // and `after` 4 the new item goes between them.
  auto at = siblings.end();
  if (after == kTreeFirst) at = siblings.begin();
  else if (auto it = std::find(siblings.begin(), siblings.end(), after); it != siblings.end()) at = it + 1;
  siblings.insert(at, item);
  Changed();
  return item;
}

bool TreeView::DeleteItem(TreeItem item) {
  Node* node = Find(item);
  if (item == kTreeRoot || node == nullptr) return false;
  // The whole branch is gathered first, because blanking a node below also wipes the child list
  // Collect walks.
  std::vector<TreeItem> gone{item};
  Collect(item, gone);
  std::vector<TreeItem>& siblings = Find(node->parent)->children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), item));
  for (TreeItem g : gone) {
    // The slot stays, no longer alive, so the ids of other items keep their meaning. Selection and
    // drop mark are cleared without a kTreeSelChanged notice.
    nodes_[static_cast<size_t>(g)] = Node{};
    if (g == drop_) drop_ = 0;
    if (g == selected_) selected_ = 0;
  }
  Changed();
  return true;
}

void TreeView::DeleteAllItems() {
  // Only a fresh root is left, so ids start at 1 again and one kept from before may name a new
  // item.
  nodes_.assign(1, Node{});
  selected_ = drop_ = 0;
  scroll_.top = 0;
  Changed();
}

// Appends the descendants of `item`, parents before their children, without `item` itself. The
// item must exist, as Find's answer is used unchecked.
void TreeView::Collect(TreeItem item, std::vector<TreeItem>& out) const {
  for (TreeItem c : Find(item)->children) {
    out.push_back(c);
    Collect(c, out);
  }
}

std::string TreeView::ItemText(TreeItem item) const {
  const Node* n = Find(item);
  return n != nullptr ? n->text : std::string();
}

bool TreeView::SetItemText(TreeItem item, const std::string& text) {
  Node* n = Find(item);
  if (n == nullptr || item == kTreeRoot) return false;
  n->text = text;
  Changed();
  return true;
}

intptr_t TreeView::ItemParam(TreeItem item) const {
  const Node* n = Find(item);
  return n != nullptr ? n->param : 0;
}

bool TreeView::SetItemImages(TreeItem item, int image, int selectedImage) {
  Node* n = Find(item);
  if (n == nullptr || item == kTreeRoot) return false;
  n->image = image;
  n->selectedImage = selectedImage;
  Changed();
  return true;
}

void TreeView::SetHasChildren(TreeItem item, bool hasChildren) {
  if (Node* n = Find(item); n != nullptr) {
    n->hasChildren = hasChildren;
    Changed();
  }
}

// An unknown item and a top-level one both answer 0, so the loops that climb until kTreeRoot end
// in either case.
TreeItem TreeView::Parent(TreeItem item) const {
  const Node* n = Find(item);
  return n != nullptr ? n->parent : 0;
}

std::vector<TreeItem> TreeView::Children(TreeItem item) const {
  const Node* n = Find(item);
  return n != nullptr ? n->children : std::vector<TreeItem>{};
}

int TreeView::Depth(TreeItem item) const {
  int depth = 0;
  for (TreeItem p = Parent(item); p != kTreeRoot; p = Parent(p)) ++depth;
  return depth;
}

// ---- state ----

intptr_t TreeView::Notify(int code, TreeItem oldItem, TreeItem newItem, bool expand, Point p) {
  // Without a window the answer is 0, which Expand takes as consent, so a tree can be opened
  // before it has one.
  if (windows == nullptr || handle == 0) return 0;
  TreeViewNotify n{{handle, windows->Id(handle), code}, expand, oldItem, newItem, ItemParam(oldItem),
                   ItemParam(newItem), p};
  return windows->Send(windows->Parent(handle), kMsgNotify, static_cast<uintptr_t>(n.header.id),
                       reinterpret_cast<intptr_t>(&n));
}

bool TreeView::Expand(TreeItem item, bool expand) {
  Node* n = Find(item);
  if (n == nullptr || item == kTreeRoot) return false;
  if (n->expanded == expand) return true;
  // The parent may destroy the window while it handles a notice; this share keeps the object alive
  // until Expand returns.
  const std::shared_ptr<void> keep = windows != nullptr ? windows->ObjectShare(handle) : nullptr;
  if (Notify(kTreeItemExpanding, 0, item, expand) != 0) return false;
  n = Find(item);  // the notice may have added children (and grown the table)
  if (n == nullptr) return false;
  n->expanded = expand;
  // A closed branch cannot keep the selection out of sight.
  if (!expand && selected_ != 0) {
    // With 5 selected under 3 under 1, closing 1 climbs from 3 to 1 and selects 1. The climb
    // starts at the parent, so closing the selected item itself leaves it selected.
    for (TreeItem p = Parent(selected_); p != kTreeRoot; p = Parent(p))
      if (p == item) {
        Select(item);
        break;
      }
  }
  Changed();
  Notify(kTreeItemExpanded, 0, item, expand);
  return true;
}

bool TreeView::IsExpanded(TreeItem item) const {
  const Node* n = Find(item);
  return n != nullptr && item != kTreeRoot && n->expanded;
}

void TreeView::Select(TreeItem item) {
  if (item != 0 && !Exists(item)) return;
  if (item == selected_) return;
  const TreeItem old = selected_;
  selected_ = item;
  Changed();
  // Sent last, so a handler that asks for the selection or the rows gets the new state.
  Notify(kTreeSelChanged, old, item);
}

void TreeView::SetDropHighlight(TreeItem item) {
  drop_ = Exists(item) ? item : 0;
  Changed();
}

void TreeView::EnsureVisible(TreeItem item) {
  if (!Exists(item)) return;
  // Each opening sends its notices and can be refused; the item is then missing from the rows and
  // nothing scrolls.
  for (TreeItem p = Parent(item); p != kTreeRoot; p = Parent(p))
    if (!IsExpanded(p)) Expand(p, true);
  const std::vector<TreeItem>& rows = VisibleItems();
  const auto at = std::find(rows.begin(), rows.end(), item);
  if (at != rows.end() && scroll_.EnsureVisible(static_cast<int>(at - rows.begin()), static_cast<int>(rows.size()), Fit()))
    Changed();
}

void TreeView::SetFirstVisible(TreeItem item) {
  EnsureVisible(item);
  const std::vector<TreeItem>& rows = VisibleItems();
  const auto at = std::find(rows.begin(), rows.end(), item);
  if (at == rows.end()) return;
  scroll_.top = static_cast<int>(at - rows.begin());
  scroll_.Clamp(static_cast<int>(rows.size()), Fit());
  Changed();
}

TreeItem TreeView::FirstVisible() const {
  const std::vector<TreeItem>& rows = VisibleItems();
  return scroll_.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(scroll_.top)] : 0;
}

// Rebuilds the rows only after Changed marked them stale. The reference is to the shared cache,
// which a later call can rewrite; copy the rows to keep them across edits.
const std::vector<TreeItem>& TreeView::VisibleItems() const {
  if (visibleStale_) {
    visible_.clear();
    // Children are pushed in reverse so that the first is popped first. With top items 1 and 4,
    // and 1 open over 2 and 3, the stack goes {4, 1}, then {4, 3, 2}, giving rows 1, 2, 3, 4.
    std::vector<TreeItem> stack(nodes_[0].children.rbegin(), nodes_[0].children.rend());
    while (!stack.empty()) {
      const TreeItem item = stack.back();
      stack.pop_back();
      visible_.push_back(item);
      const Node& n = nodes_[static_cast<size_t>(item)];
      if (n.expanded) stack.insert(stack.end(), n.children.rbegin(), n.children.rend());
    }
    visibleStale_ = false;
  }
  return visible_;
}

void TreeView::SetImageList(const Pixels565& images, uint16_t key) {
  images_.Resize(images.width, images.height);
  Blit(images_.View(), 0, 0, images, images.Bounds(), images_.View().Bounds());
  key_ = key;
  Changed();
}

// An edit of items or open state has to end here, or VisibleItems would go on giving the old rows.
void TreeView::Changed() {
  visibleStale_ = true;
  if (windows != nullptr && handle != 0) windows->Invalidate(handle);
}

// ---- geometry and paint ----

int TreeView::RowHeight() const { return 18 * (windows != nullptr ? windows->Screen().ShellScale() : 1); }

Rect TreeView::RowsArea() const {
  const Rect r = windows != nullptr ? windows->ClientRect(handle) : Rect{};
  return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

// Counts whole rows, at least one: an area 100 pixels high at scale 1 fits 100 / 18 = 5.
int TreeView::Fit() const { return std::max(1, RowsArea().Height() / RowHeight()); }

Rect TreeView::ItemRect(TreeItem item) const {
  const std::vector<TreeItem>& rows = VisibleItems();
  const auto at = std::find(rows.begin(), rows.end(), item);
  if (at == rows.end()) return {};
  const Rect area = RowsArea();
  // A row scrolled out of view still gets a place, outside the area: at scale 1, row 2 with row 5
  // on top starts 54 pixels above the area's top.
  const int top = area.top + (static_cast<int>(at - rows.begin()) - scroll_.top) * RowHeight();
  return {area.left, top, area.right, top + RowHeight()};
}

TreeItem TreeView::HitTest(Point p, bool* onButton) const {
  const Rect area = RowsArea();
  if (!area.Contains(p)) return 0;
  const std::vector<TreeItem>& rows = VisibleItems();
  // p lies inside the area, so the offset is not negative. At scale 1, 40 pixels down with row 3
  // on top is row 3 + 40 / 18 = 5.
  const int index = scroll_.top + (p.y - area.top) / RowHeight();
  if (index >= static_cast<int>(rows.size())) return 0;
  const TreeItem item = rows[static_cast<size_t>(index)];
  if (onButton != nullptr) {
    const int s = windows->Screen().ShellScale();
    // The whole 16-unit indent cell counts as the button, not just the drawn box: at scale 1 and
    // depth 2 that is 32 to 47 pixels from the left.
    const int x0 = area.left + Depth(item) * 16 * s;
    *onButton = p.x >= x0 && p.x < x0 + 16 * s;
  }
  return item;
}

void TreeView::Paint(const PaintContext& pc) {
  const int s = windows->Screen().ShellScale();
  const Rect all = windows->ClientRect(handle);
  PlainGuiPainter::Frame(pc, all, kLookShadow, kLookShadow);
  Rect area = RowsArea();
  const std::vector<TreeItem>& rows = VisibleItems();
  const int count = static_cast<int>(rows.size());
  const int fit = Fit();
  scroll_.Clamp(count, fit);
  if (count > fit) {
    const Rect bar = dialog_detail::RowScroll::Bar(area, s);
    scroll_.Paint(pc, bar, count, fit);
    area.right = bar.left;
  }
  pc.Fill(area, kLookLight);
  const int height = dialog_detail::FontHeight(*windows);
  const bool focused = windows->Focus() == handle;
  GuiPainter& painter = CurrentGuiPainter();
  // Only rows the dirty strip touches are drawn. At scale 1 with row 3 on top, a strip from 40 to
  // 60 pixels down gives rows 3 + 40 / 18 = 5 to 3 + 59 / 18 = 6.
  const int first = scroll_.top + std::max(0, (pc.dirty.top - area.top) / RowHeight());
  const int last = std::min(count - 1, scroll_.top + (pc.dirty.bottom - 1 - area.top) / RowHeight());
  for (int i = first; i <= last; ++i) {
    const TreeItem item = rows[static_cast<size_t>(i)];
    const Node& n = nodes_[static_cast<size_t>(item)];
    const int top = area.top + (i - scroll_.top) * RowHeight();
    int x = area.left + Depth(item) * 16 * s;
    if (n.hasChildren || !n.children.empty()) {
      // The expand button: a box with a minus, and a plus while closed.
      const int cx = x + 8 * s, cy = top + RowHeight() / 2;
      const Rect box{cx - 4 * s, cy - 4 * s, cx + 5 * s, cy + 5 * s};
      PlainGuiPainter::Frame(pc, box, kLookShadow, kLookShadow);
      pc.Fill({box.left + 2 * s, cy, box.right - 2 * s, cy + s}, kLookText);
      if (!n.expanded) pc.Fill({cx, box.top + 2 * s, cx + s, box.bottom - 2 * s}, kLookText);
    }
    x += 16 * s;
    if (!images_.View().Bounds().IsEmpty()) {
      const int image = item == selected_ && n.selectedImage >= 0 ? n.selectedImage : n.image;
      PlainGuiPainter::Image(pc, {x, top, x + 16 * s, top + RowHeight()}, images_.View(), image, key_, true, s);
      x += 18 * s;
    }
    const bool marked = item == selected_ || item == drop_;
    uint16_t ink = kLookText;
    if (marked) {
      // The 4 units are 2 on each side of the text. A drop target keeps the highlight colour
      // without focus, while a mere selection turns to the shadow colour.
      const int w = painter.TextWidth(n.text, height) + 4 * s;
      pc.Fill({x, top + s, std::min(area.right, x + w), top + RowHeight() - s},
              item == drop_ || focused ? kLookHighlight : kLookShadow);
      ink = kLookLight;
    }
    painter.DrawText(pc, {x + 2 * s, top, area.right, top + RowHeight()}, n.text, ink, height,
                     kTextLeft | kTextVCenter | kTextSingleLine);
  }
}

// ---- input ----

void TreeView::Stylus(Message& m) {
  const int s = windows->Screen().ShellScale();
  const Point p = UnpackPoint(m.lparam);
  const Rect area = RowsArea();
  const int count = static_cast<int>(VisibleItems().size());
  const int fit = Fit();
  const Rect bar = dialog_detail::RowScroll::Bar(area, s);
  if (m.code == kMsgButtonDown || m.code == kMsgButtonDoubleClick) {
    dialog_detail::FocusWindow(*windows, handle);
    // The bar takes taps only while the rows do not fit, as in Paint. The capture brings moves and
    // the lift here even when the stylus leaves the control.
    if (count > fit && bar.Contains(p)) {
      windows->SetCapture(handle);
      scrollCapture_ = true;
      if (scroll_.Stylus(m.code, p, bar, count, fit)) Changed();
      return;
    }
    bool onButton = false;
    const TreeItem item = HitTest(p, &onButton);
    if (item == 0) return;
    // Select's notice may destroy the window, so the checks after it use these copies and not the
    // control's own fields.
    const WinHandle self = handle;
    WindowSystem& ws = *windows;
    if (onButton) {
      Expand(item, !IsExpanded(item));
      return;
    }
    Select(item);
    if (!ws.IsWindow(self)) return;
    if (m.code == kMsgButtonDoubleClick) {
      // A non-zero answer from the parent stops the double tap from opening or closing the item.
      if (Notify(kNotifyDoubleClick, 0, item, false, p) == 0 && ws.IsWindow(self)) Expand(item, !IsExpanded(item));
      return;
    }
    if (ws.RecognizeHold(self, p) == kGestureHold && ws.IsWindow(self)) Notify(kGestureHold, 0, item, false, p);
    return;
  }
  if (scrollCapture_) {
    if (scroll_.Stylus(m.code, p, bar, count, fit)) Changed();
    if (m.code == kMsgButtonUp) {
      scrollCapture_ = false;
      windows->ReleaseCapture();
    }
  }
}

void TreeView::Key(uint32_t key) {
  const std::vector<TreeItem> rows = VisibleItems();
  if (rows.empty()) return;
  const auto at = std::find(rows.begin(), rows.end(), selected_);
  // With no selected row the index is -1, so down takes min(0, last) = 0 and up takes max(-2, 0) =
  // 0.
  const int index = at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
  switch (key) {
    case kKeyDown:
      Select(rows[static_cast<size_t>(std::min(index + 1, static_cast<int>(rows.size()) - 1))]);
      break;
    case kKeyUp:
      Select(rows[static_cast<size_t>(std::max(index - 1, 0))]);
      break;
    case kKeyRight:
      if (selected_ != 0) Expand(selected_, true);
      break;
    case kKeyLeft:
      // The first press closes an open item, the next moves to its parent; a closed top-level item
      // stays selected.
      if (IsExpanded(selected_)) Expand(selected_, false);
      else if (Parent(selected_) != kTreeRoot) Select(Parent(selected_));
      break;
    default:
      return;
  }
  EnsureVisible(selected_);
}

intptr_t TreeView::Proc(WindowSystem& windows, Message& m) {
  // Handlers may destroy the window in the middle of a message; this share keeps the control alive
  // until the message is done.
  const std::shared_ptr<void> keep = windows.ObjectShare(m.window);
  TreeView* tree = windows.Object<TreeView>(m.window);
  if (tree == nullptr) return WindowSystem::DefaultProc(windows, m);
  switch (m.code) {
    case kMsgPaint:
      tree->Paint(windows.BeginPaint(m.window));
      return 0;
    case kMsgButtonDown:
    case kMsgButtonDoubleClick:
    case kMsgMouseMove:
    case kMsgButtonUp:
      tree->Stylus(m);
      return 0;
    case kMsgKeyDown:
      if (!dialog_detail::DialogKey(windows, m)) tree->Key(static_cast<uint32_t>(m.wparam));
      return 0;
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

}  // namespace platform
