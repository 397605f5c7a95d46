#include "services/paquete.h"

#include <cstring>

#include "core/filenames.h"

namespace {

constexpr char kMagic[] = "Tarvolin File Packet file";
static_assert(sizeof kMagic == 26, "the magic is 26 bytes with its NUL");
// The smallest index entry: length, NUL, block offset and content size.
constexpr int64_t kMinEntryBytes = 2 + 1 + 8 + 8;

}  // namespace

bool TArchivoMultipleRead::IsPackage(const DString& path) {
  return HasExtension(path.Text(), "zmap") && FileExists(path.Text());
}

bool TArchivoMultipleRead::ReadIndex(TFicheroQJX& file) {
  index_.clear();
  char magic[27] = {};
  if (!file.Seek(0) || !file.ReadBlock(magic, 26) || std::strcmp(magic, kMagic) != 0) return false;
  int32_t version = 0;
  int64_t index_offset = 0;
  file.ReadInt32(version).ReadInt64(index_offset);
  if (file.HasError() || version != kVersion || index_offset < 10) return false;
  index_offset_ = index_offset;
  if (index_offset > file.Size() || !file.Seek(index_offset)) return false;
  uint32_t mark = 0;
  int32_t count = 0;
  file.ReadUInt32(mark).ReadInt32(count);
  if (file.HasError() || mark != kIndexMark || count < 0) return false;
  // A damaged count would make us read (and hold) a huge index.
  if (count > (file.Size() - file.Tell()) / kMinEntryBytes) return false;
  index_.reserve(static_cast<size_t>(count));
  const int width = file.StringLengthWidth();
  file.SetStringLengthWidth(2);
  for (int32_t i = 0; i < count && !file.HasError(); ++i) {
    TMIndexFile e;
    file.ReadString(e.name).ReadInt64(e.offset).ReadInt64(e.size);
    index_.push_back(std::move(e));
  }
  file.SetStringLengthWidth(width);
  if (file.HasError()) {
    index_.clear();
    return false;
  }
  return true;
}

bool TArchivoMultipleRead::LocateMember(TFicheroQJX& file, const DString&, const DString& member,
                                        int64_t& offset, int64_t& size) {
  // A fresh reader per call: tile reader threads open members at once.
  TArchivoMultipleRead reader;
  if (!reader.ReadIndex(file)) return false;
  const TMIndexFile* found = nullptr;
  for (const TMIndexFile& e : reader.index_)
    if (e.name.Compare(member) == 0) found = &e;  // the last of equal names counts
  if (!found || found->offset < 0 || found->size < 0) return false;
  const int n = member.Length();
  int64_t block_size = 0;
  int32_t name_length = 0;
  if (!file.Seek(found->offset)) return false;
  file.ReadInt64(block_size).ReadInt32(name_length);
  if (file.HasError() || block_size != found->size || name_length != n) return false;
  std::vector<char> name(static_cast<size_t>(n) + 1, '\0');
  if (!file.ReadBlock(name.data(), n) || std::memcmp(name.data(), member.Text(), static_cast<size_t>(n)) != 0)
    return false;
  offset = found->offset + 12 + n;
  size = found->size;
  return true;
}

TArchivoMultipleReadR& MapPackages() {
  static TArchivoMultipleReadR packages;
  return packages;
}
