#pragma once
// The folders the folder chooser shows, as a tree that grows as the user opens
// it: a "root" item without a path, the roots under it (the home folder, the
// program's user folder, the storage cards, the file-system root), and under
// each folder its subfolders, listed the first time it is expanded. Walking
// the whole file system at once could take minutes (network mounts, /proc) and
// never end on a symbolic-link loop, so nothing is listed before it is shown,
// and a symbolic link to a folder is shown but never expanded. No window is
// touched here.
#include <cstdint>
#include <vector>

#include "core/dstring.h"

class TFolderTree {
 public:
  struct Node {
    DString name;  // the text shown: a root shows its path ("~" for the home folder)
    DString path;  // with a trailing '/'; empty for the "root" item
    int parent = -1;
    std::vector<int> children;  // in name order, ignoring case
    bool listed = false;        // children read from the disk
    bool expandable = true;     // false for links and for what cannot hold folders
    uint64_t device = 0;        // with inode, which folder it is
    uint64_t inode = 0;
  };
  static constexpr int kRoot = 0;

  // The "root" item with the given roots under it (absolute 8-bit paths; ones
  // that are no folders are left out, and so is a repeat).
  explicit TFolderTree(const std::vector<DString>& roots);

  int Count() const { return static_cast<int>(nodes_.size()); }
  const Node& At(int i) const { return nodes_[static_cast<size_t>(i)]; }

  // Lists the subfolders of a node once: hidden ones (a leading '.') are left
  // out, a link is added unexpandable, and so is a folder that is one of its
  // own ancestors (a bind mount of a parent). False when nothing was listed now.
  bool Expand(int node);

  // The node of a folder, expanding the folders on its way from the root that
  // holds it best (the longest root in front of it); the deepest folder of the
  // way that is in the tree when the rest is not (hidden, a link, gone), and
  // kRoot when no root holds it.
  int Reveal(const char* folder);

 private:
  int Add(int parent, const DString& name, const DString& path, bool expandable, uint64_t device, uint64_t inode);
  bool IsAncestorOrSelf(int node, uint64_t device, uint64_t inode) const;

  std::vector<Node> nodes_;
};

// The roots of the folder chooser: the home folder, the program's user folder,
// each storage card, "/".
std::vector<DString> FolderChooserRoots();
