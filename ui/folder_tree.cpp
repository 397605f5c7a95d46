/*
 * Keeps the folders as nodes in one vector, linked by index, so a node's number stays good as the
 * vector grows. The constructor adds the roots, Expand reads one more level from the disk, and
 * Reveal calls Expand down a path. Device and inode tell whether two paths are the same folder.
 */
#include "ui/folder_tree.h"

#include <string>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "ui/file_list.h"

namespace {

// "/home" becomes "/home/", "/" stays as it is and an empty text becomes "/", so the result is
// never empty.
std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

}  // namespace

TFolderTree::TFolderTree(const std::vector<DString>& roots) {
  Add(-1, "root", DString(), true, 0, 0);
  // Its children come from the given roots and not from the disk.
  nodes_[kRoot].listed = true;
  for (const DString& root : roots) {
    const std::string path = WithSlash(root.Text());
    platform::FileStatus st;
    if (path[0] != '/' || !platform::GetFileStatus(path.c_str(), &st) || !st.is_folder) continue;
    if (IsAncestorOrSelf(kRoot, st.device, st.inode)) continue;
    // Without the trailing slash for display, "/card/" as "/card"; "/" alone keeps it.
    const std::string text = path.size() > 1 ? path.substr(0, path.size() - 1) : path;
    Add(kRoot, FolderForDisplay(text.c_str()), path.c_str(), true, st.device, st.inode);
  }
}

int TFolderTree::Add(int parent, const DString& name, const DString& path, bool expandable, uint64_t device,
                     uint64_t inode) {
  Node n;
  n.name = name;
  n.path = path;
  n.parent = parent;
  n.expandable = expandable;
  n.device = device;
  n.inode = inode;
  nodes_.push_back(std::move(n));
  const int index = Count() - 1;
  if (parent >= 0) nodes_[static_cast<size_t>(parent)].children.push_back(index);
  return index;
}

bool TFolderTree::IsAncestorOrSelf(int node, uint64_t device, uint64_t inode) const {
  if (node == kRoot) {
    // Among the roots: the same folder is not shown twice at the top.
    for (int c : nodes_[kRoot].children)
      if (At(c).device == device && At(c).inode == inode) return true;
    return false;
  }
  // Stops before the "root" item, whose device and inode of 0 stand for no folder.
  for (int i = node; i > kRoot; i = At(i).parent)
    if (At(i).device == device && At(i).inode == inode) return true;
  return false;
}

bool TFolderTree::Expand(int node) {
  if (node <= kRoot || node >= Count()) return false;
  if (At(node).listed || !At(node).expandable) return false;
  // Marked before the listing, so a folder that cannot be read is not tried again.
  nodes_[static_cast<size_t>(node)].listed = true;
  std::vector<platform::FolderEntry> entries;
  // A copy, because Add grows the vector and a reference into a node would not survive that.
  const DString base = At(node).path;
  if (!platform::ListFolder(base.Text(), "*.*", &entries)) return false;
  for (const platform::FolderEntry& e : entries) {
    if (!e.is_folder || e.name.empty() || e.name[0] == '.') continue;
    const bool loop = IsAncestorOrSelf(node, e.device, e.inode);
    DString path(base);
    path += e.name.c_str();
    path += '/';
    Add(node, e.name.c_str(), path, !e.is_link && !loop, e.device, e.inode);
  }
  return true;
}

int TFolderTree::Reveal(const char* folder) {
  const std::string want = WithSlash(folder ? folder : "");
  int best = kRoot;
  size_t best_len = 0;
  for (int c : At(kRoot).children) {
    const std::string root = At(c).path.Text();
    // Both ends carry a slash, so "/data/map/" does not match "/data/maps/". For "/data/maps/x/"
    // the roots "/" and "/data/maps/" both match, and the second wins with 11 characters against
    // 1.
    if (want.compare(0, root.size(), root) == 0 && root.size() > best_len) {
      best = c;
      best_len = root.size();
    }
  }
  int node = best;
  size_t start = best_len;
  while (node != kRoot && start < want.size()) {
    // Always finds a slash, since the wanted path ends in one.
    const size_t end = want.find('/', start);
    const std::string part = want.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    // False for a folder listed before; its children are there all the same.
    Expand(node);
    int next = -1;
    for (int c : At(node).children)
      if (part == At(c).name.Text()) next = c;
    if (next < 0) break;
    node = next;
  }
  return node;
}

std::vector<DString> FolderChooserRoots() {
  std::vector<DString> roots;
  roots.emplace_back(platform::HomeFolder().c_str());
  roots.emplace_back(platform::UserFolder().c_str());
  for (const std::string& card : platform::StorageCards()) roots.emplace_back(card.c_str());
  // Last in the list: of roots that are the same folder, the tree keeps the first.
  roots.emplace_back("/");
  return roots;
}
