#pragma once
// Map packages (".zmap"): one large file holding many files of a map set. A
// member is opened for reading with an ordinary path in which the package file
// takes the place of a folder ("maps/alps.zmap/tile_3_4.png"); the data file
// class asks the package provider, which finds the member through the package
// index, and then reads, seeks and tests the end inside the member only.
//
// Layout (little-endian):
//   0   26 bytes  "Tarvolin File Packet file" and a NUL
//   26  int32     version, 1
//   30  int64     index offset (at least 10)
//   member blocks anywhere before or after the index, each:
//       int64 content size, int32 name length n, n bytes of name (no NUL),
//       the content
//   index: int32 mark 0x5234AABB, int32 entry count, then per entry:
//       uint16 name length n, n bytes of name and a NUL, int64 block offset,
//       int64 content size
// The index is read again for every member opened; nothing is cached.
#include <cstdint>
#include <vector>

#include "core/dstring.h"
#include "services/fichero.h"

// One index entry.
struct TMIndexFile {
  DString name;
  int64_t offset = 0;  // of the member block, from the start of the package
  int64_t size = 0;    // of the content
};

class TArchivoMultipleRead : public TVirtualFatMultipleFiles {
 public:
  static constexpr uint32_t kIndexMark = 0x5234AABB;
  static constexpr int kVersion = 1;

  // An existing file (not a folder) with the extension "zmap", any case.
  bool IsPackage(const DString& path) override;
  // Reads the index with a reader of its own, so that threads may open
  // members at the same time.
  bool LocateMember(TFicheroQJX& file, const DString& package, const DString& member,
                    int64_t& offset, int64_t& size) override;

  // Reads the header and the index through the open package file (binary read,
  // absolute positions). False on any mismatch or a damaged index (a count or
  // a name longer than the rest of the file).
  bool ReadIndex(TFicheroQJX& file);
  const std::vector<TMIndexFile>& Index() const { return index_; }

 private:
  int64_t index_offset_ = 0;
  std::vector<TMIndexFile> index_;
};

// The provider the data file class uses unless another is installed.
class TArchivoMultipleReadR : public TArchivoMultipleRead {};
TArchivoMultipleReadR& MapPackages();
