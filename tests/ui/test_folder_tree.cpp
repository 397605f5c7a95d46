// The folder chooser's tree: lazy expansion from its roots, links shown but
// never followed (a loop of links ends), hidden folders left out, revealing a
// folder from the root that holds it best.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "ui/folder_tree.h"

namespace {

// root/a/b/c, root/a/loop -> .. (a loop), root/a/up -> ../.. , root/.hidden,
// root/Z, a second root beside it.
std::string Tree() {
  static std::string dir;
  if (!dir.empty()) return dir;
  dir = testenv::ScratchDir() + "tree/";
  for (const char* f : {"", "a", "a/b", "a/b/c", ".hidden", "Z", "other"}) mkdir((dir + f).c_str(), 0755);
  EXPECT_EQ(symlink("..", (dir + "a/loop").c_str()), 0);
  EXPECT_EQ(symlink("../..", (dir + "a/b/up").c_str()), 0);
  return dir;
}

std::vector<std::string> ChildNames(const TFolderTree& tree, int node) {
  std::vector<std::string> out;
  for (int c : tree.At(node).children) out.push_back(tree.At(c).name.Text());
  return out;
}

int Child(const TFolderTree& tree, int node, const char* name) {
  for (int c : tree.At(node).children)
    if (std::string(tree.At(c).name.Text()) == name) return c;
  return -1;
}

TEST(FolderTree, RootsThenSubfoldersOnlyWhenExpanded) {
  const std::string root = Tree();
  TFolderTree tree({DString((root + "a").c_str()), DString((root + "other/").c_str()), DString(root.c_str()),
                    DString((root + "a/").c_str()), DString("relative"), DString((root + "missing").c_str())});
  // Folders that do not exist, relative paths and repeats are left out.
  EXPECT_EQ(ChildNames(tree, TFolderTree::kRoot),
            (std::vector<std::string>{root + "a", root + "other", root.substr(0, root.size() - 1)}));
  EXPECT_STREQ(tree.At(TFolderTree::kRoot).name.Text(), "root");
  EXPECT_TRUE(tree.At(TFolderTree::kRoot).path.IsEmpty());
  const int top = Child(tree, TFolderTree::kRoot, (root.substr(0, root.size() - 1)).c_str());
  EXPECT_TRUE(tree.At(top).children.empty());
  EXPECT_TRUE(tree.Expand(top));
  EXPECT_FALSE(tree.Expand(top));  // once
  EXPECT_EQ(ChildNames(tree, top), (std::vector<std::string>{"a", "other", "Z"}));
  const int a = Child(tree, top, "a");
  EXPECT_EQ(std::string(tree.At(a).path.Text()), root + "a/");
  EXPECT_FALSE(tree.Expand(TFolderTree::kRoot));
}

TEST(FolderTree, LinksAreShownButNeverFollowedSoALoopEnds) {
  const std::string root = Tree();
  TFolderTree tree({DString(root.c_str())});
  // Expand everything there is; without links followed this ends quickly.
  int expanded = 0;
  for (int i = 1; i < tree.Count() && i < 1000; ++i)
    if (tree.Expand(i)) ++expanded;
  EXPECT_LT(tree.Count(), 20);
  const int top = tree.At(TFolderTree::kRoot).children[0];
  const int a = Child(tree, top, "a");
  EXPECT_EQ(ChildNames(tree, a), (std::vector<std::string>{"b", "loop"}));
  const int loop = Child(tree, a, "loop");
  EXPECT_FALSE(tree.At(loop).expandable);
  EXPECT_TRUE(tree.At(loop).children.empty());
  EXPECT_EQ(std::string(tree.At(loop).path.Text()), root + "a/loop/");
  const int b = Child(tree, a, "b");
  EXPECT_EQ(ChildNames(tree, b), (std::vector<std::string>{"c", "up"}));
  EXPECT_FALSE(tree.At(Child(tree, b, "up")).expandable);
}

TEST(FolderTree, RevealExpandsTheWayFromTheBestRoot) {
  const std::string root = Tree();
  TFolderTree tree({DString(root.c_str()), DString((root + "a").c_str())});
  const int n = tree.Reveal((root + "a/b/c").c_str());
  EXPECT_EQ(std::string(tree.At(n).path.Text()), root + "a/b/c/");
  // From the longer root "a", not the tree's top.
  int r = n;
  while (tree.At(r).parent != TFolderTree::kRoot) r = tree.At(r).parent;
  EXPECT_EQ(std::string(tree.At(r).path.Text()), root + "a/");
  // Through a link the way stops at the link; under no root, the "root" item.
  EXPECT_EQ(std::string(tree.At(tree.Reveal((root + "a/loop/b/").c_str())).path.Text()), root + "a/loop/");
  EXPECT_EQ(std::string(tree.At(tree.Reveal((root + ".hidden").c_str())).path.Text()), root);
  EXPECT_EQ(tree.Reveal("/elsewhere/x"), TFolderTree::kRoot);
  EXPECT_EQ(tree.Reveal(""), TFolderTree::kRoot);
}

TEST(FolderTree, RootsAreTheHomeTheUserFolderTheCardsAndTheTop) {
  const std::string cards = Tree() + "other:" + Tree() + "Z";
  setenv("TARVOLIN_STORAGE_CARDS", cards.c_str(), 1);
  const std::vector<DString> roots = FolderChooserRoots();
  unsetenv("TARVOLIN_STORAGE_CARDS");
  ASSERT_EQ(roots.size(), 5u);
  EXPECT_EQ(std::string(roots[2].Text()), Tree() + "Z");
  EXPECT_EQ(std::string(roots[3].Text()), Tree() + "other");
  EXPECT_STREQ(roots[4].Text(), "/");
}

}  // namespace
