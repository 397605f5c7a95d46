// Tree views and list boxes in a dialog: lazy filling on the expand notice,
// selection notices, collapse, keys and taps; list box rows, sorting,
// selection commands and double taps.
#include <gtest/gtest.h>

#include "platform/list_box.h"
#include "platform/tree_view.h"
#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

const DialogTemplate kTree{930, "Folders", {0, 0, 220, 240}, kDialogDoneButton,
                           {{ControlKind::kTreeView, 1076, {4, 4, 216, 150}, ""},
                            {ControlKind::kListBox, 1011, {4, 156, 216, 236}, "", kListSort}}};

class TreeListTest : public guitest::GuiTest {
 protected:
  TreeListTest() {
    const WinHandle h = CreateDialog(windows_, kTree, 0, [this](Dialog& d, Message& m) -> intptr_t {
      if (m.code == kMsgCommand) commands_.push_back(PackCommand(CommandId(m), CommandCode(m)));
      if (m.code != kMsgNotify) return 0;
      const auto* n = reinterpret_cast<const TreeViewNotify*>(m.lparam);
      notices_.push_back({n->header.code, n->newItem});
      TreeView* tree = d.Control<TreeView>(1076);
      // Folders are filled when first opened: three children each, the third a leaf.
      if (n->header.code == kTreeItemExpanding && n->expand && tree->Children(n->newItem).empty()) {
        if (n->newParam == 99) return 1;  // a folder that cannot be read stays closed
        for (int i = 0; i < 3; ++i)
          tree->InsertItem(n->newItem, kTreeLast, tree->ItemText(n->newItem) + "/" + std::to_string(i), 0, 1,
                           n->newParam * 10 + i, i < 2);
      }
      return 0;
    });
    dialog_ = DialogOf(windows_, h);
    tree_ = dialog_->Control<TreeView>(1076);
    list_ = dialog_->Control<ListBox>(1011);
    a_ = tree_->InsertItem(kTreeRoot, kTreeLast, "a", 0, 1, 1, true);
    b_ = tree_->InsertItem(kTreeRoot, kTreeLast, "b", 0, 1, 2, true);
    bad_ = tree_->InsertItem(kTreeRoot, kTreeFirst, "unreadable", 0, 1, 99, true);
    Settle();
  }
  void Tap(WinHandle control, Point p) {
    const Point s = windows_.ClientToScreen(control, p);
    windows_.InjectStylus(InputKind::kStylusDown, s.x, s.y);
    windows_.InjectStylus(InputKind::kStylusUp, s.x, s.y);
    windows_.RunUntilIdle();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (TreeItem i : tree_->VisibleItems()) out.push_back(tree_->ItemText(i));
    return out;
  }
  Dialog* dialog_ = nullptr;
  TreeView* tree_ = nullptr;
  ListBox* list_ = nullptr;
  TreeItem a_ = 0, b_ = 0, bad_ = 0;
  std::vector<std::pair<int, TreeItem>> notices_;
  std::vector<uintptr_t> commands_;
};

TEST_F(TreeListTest, ChildrenAreMadeWhenTheirFolderFirstOpens) {
  EXPECT_EQ(Shown(), (std::vector<std::string>{"unreadable", "a", "b"}));
  EXPECT_TRUE(tree_->Expand(a_, true));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"unreadable", "a", "a/0", "a/1", "a/2", "b"}));
  EXPECT_EQ(notices_, (std::vector<std::pair<int, TreeItem>>{{kTreeItemExpanding, a_}, {kTreeItemExpanded, a_}}));
  const TreeItem a1 = tree_->Children(a_)[1];
  EXPECT_EQ(tree_->ItemParam(a1), 11);
  EXPECT_EQ(tree_->Depth(a1), 1);
  // Closing and opening again asks again but makes nothing twice.
  tree_->Expand(a_, false);
  tree_->Expand(a_, true);
  EXPECT_EQ(tree_->Children(a_).size(), 3u);
  // A refused expansion leaves the item closed.
  EXPECT_FALSE(tree_->Expand(bad_, true));
  EXPECT_FALSE(tree_->IsExpanded(bad_));
  // Making an item show opens its ancestors.
  tree_->Expand(a_, false);
  tree_->EnsureVisible(a1);
  tree_->Expand(a1, true);
  const TreeItem a10 = tree_->Children(a1)[0];
  tree_->Expand(a_, false);
  tree_->SetFirstVisible(a10);
  EXPECT_TRUE(tree_->IsExpanded(a_));
  EXPECT_EQ(tree_->ItemText(a10), "a/1/0");
  // Deleting a branch deletes its children.
  const int before = tree_->Count();
  EXPECT_TRUE(tree_->DeleteItem(a1));
  EXPECT_EQ(tree_->Count(), before - 4);
  EXPECT_FALSE(tree_->Exists(a10));
}

TEST_F(TreeListTest, TapsAndKeysSelectOpenAndClose) {
  const int row = tree_->RowHeight();
  // A tap on the row selects; a tap on its button opens it.
  Tap(tree_->handle, {60, 1 + row + row / 2});
  EXPECT_EQ(tree_->Selection(), a_);
  EXPECT_EQ(notices_.back(), (std::pair<int, TreeItem>{kTreeSelChanged, a_}));
  Tap(tree_->handle, {1 + 8, 1 + 2 * row + row / 2});  // the button of "b"
  EXPECT_TRUE(tree_->IsExpanded(b_));
  EXPECT_EQ(tree_->Selection(), a_);
  // Keys: down to "b", right would open it (already), down into it, left to its parent, left closes.
  windows_.SetFocus(tree_->handle);
  for (uint32_t k : {kKeyDown, kKeyDown, kKeyLeft}) windows_.InjectKey(k, true);
  windows_.RunUntilIdle();
  EXPECT_EQ(tree_->Selection(), b_);
  windows_.InjectKey(kKeyLeft, true);
  windows_.RunUntilIdle();
  EXPECT_FALSE(tree_->IsExpanded(b_));
  // Closing a branch that holds the selection moves the selection up to it.
  tree_->Expand(a_, true);
  tree_->Select(tree_->Children(a_)[2]);
  tree_->Expand(a_, false);
  EXPECT_EQ(tree_->Selection(), a_);
  // A double tap opens or closes.
  Tap(tree_->handle, {60, 1 + row + row / 2});
  Tap(tree_->handle, {60, 1 + row + row / 2});
  EXPECT_TRUE(tree_->IsExpanded(a_));
}

TEST_F(TreeListTest, ListBoxRowsSelectionAndDoubleTap) {
  for (const char* t : {"north", "east", "south", "west", "centre"}) list_->AddString(t);
  EXPECT_EQ(list_->ItemText(0), "centre");
  EXPECT_EQ(list_->ItemText(4), "west");
  EXPECT_EQ(list_->FindStringExact("SOUTH"), 3);
  list_->SetCurSel(1);
  EXPECT_TRUE(commands_.empty());
  const int row = list_->RowHeight();
  Tap(list_->handle, {20, 1 + 2 * row + row / 2});
  EXPECT_EQ(list_->CurSel(), 2);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], PackCommand(1011, kCommandSelChange));
  Tap(list_->handle, {20, 1 + 2 * row + row / 2});
  EXPECT_EQ(commands_.back(), PackCommand(1011, kCommandDoubleClick));
  windows_.InjectKey(kKeyDown, true);
  windows_.RunUntilIdle();
  EXPECT_EQ(list_->CurSel(), 3);
  EXPECT_TRUE(list_->DeleteString(3));
  EXPECT_EQ(list_->CurSel(), -1);
  for (int i = 0; i < 20; ++i) list_->AddString("z" + std::to_string(i));
  list_->SetCurSel(list_->Count() - 1);
  EXPECT_GT(list_->TopIndex(), 0) << "the selection is scrolled into view";
  list_->ResetContent();
  EXPECT_EQ(list_->Count(), 0);
}

}  // namespace
