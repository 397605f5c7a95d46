/*
 * Finds the central directory from the end of the archive, turns its entries into members, then
 * hands out one member at a time as the caller pulls bytes. Open comes first: it fills members_
 * and directory_start_, against which OpenMember checks where the data lie before it resets the
 * counters and the CRC. Read copies stored data or goes through Inflate, advances those counters,
 * and leaves the verdict at the end to Ends. The members share one file position, so opening
 * another abandons the current one. An error latches failed_, and Read gives -1 until a later
 * OpenMember succeeds.
 */
#include "elements/zip_archive.h"

#include <algorithm>
#include <cstring>

#include "core/little_endian.h"

namespace {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kEnd64LocatorSig = 0x07064b50;
constexpr uint32_t kEnd64Sig = 0x06064b50;
// Sizes of the fixed parts only; names, extra fields and comments come on top.
constexpr size_t kEndSize = 22;
constexpr size_t kEnd64LocatorSize = 20;
constexpr size_t kEnd64Size = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr size_t kInputBlock = 1 << 16;

// The zip64 extra field gives, in this order, each of the sizes and the offset
// whose 32-bit field holds its escape value.
bool ReadZip64Extra(const unsigned char* extra, size_t length, ZipArchive::Member& m, bool size32,
                    bool packed32, bool offset32) {
  // Walks the blocks of the extra field, each a 2-byte id and a 2-byte length before its data. A
  // block that runs past the field refuses the member.
  size_t pos = 0;
  while (pos + 4 <= length) {
    const uint16_t id = LeU16(extra + pos), n = LeU16(extra + pos + 2);
    if (pos + 4 + n > length) return false;
    if (id == kZip64Extra) {
      const unsigned char* p = extra + pos + 4;
      const unsigned char* end = p + n;
      const std::pair<bool, uint64_t*> fields[] = {{size32, &m.size}, {packed32, &m.packed}, {offset32, &m.local_header}};
      for (const auto& [escaped, field] : fields) {
        // A value that was not escaped is absent from the block, so p stays: with size and offset
        // escaped, size is at p and offset at p + 8.
        if (!escaped) continue;
        if (p + 8 > end) return false;
        *field = LeU64(p);
        p += 8;
      }
      return true;
    }
    pos += 4 + n;
  }
  // Without a zip64 block the 32-bit values stand, unless one was an escape that needed it.
  return !size32 && !packed32 && !offset32;
}

}  // namespace

ZipArchive::~ZipArchive() { CloseStream(); }

void ZipArchive::CloseStream() {
  // The flag is set only after inflateInit2 succeeded, so repeated calls end the stream once.
  if (stream_open_) inflateEnd(&stream_);
  stream_open_ = false;
}

ZipArchive::Apertura ZipArchive::Open(const DString& path) {
  members_.clear();
  if (!file_.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary)) return Apertura::kUnreadable;
  file_size_ = file_.Size();
  uint64_t offset = 0, length = 0, count = 0;
  // A failed read and a malformed archive both come back as false; the file's error state tells
  // them apart.
  if (!LocateDirectory(offset, length, count)) return file_.HasError() ? Apertura::kUnreadable : Apertura::kNotZip;
  if (!ReadDirectory(offset, length, count)) return file_.HasError() ? Apertura::kUnreadable : Apertura::kNotZip;
  return Apertura::kOk;
}

// The end record is the last signature whose comment ends the file exactly; a
// zip64 locator just before it points to the 64-bit end record.
bool ZipArchive::LocateDirectory(uint64_t& offset, uint64_t& length, uint64_t& count) {
  if (file_size_ < static_cast<int64_t>(kEndSize)) return false;
  // The longest comment is 65535 bytes, so the end record starts within the last 65557; 20 more
  // take in the locator before it.
  const int64_t tail = std::min<int64_t>(file_size_, kEndSize + 0xFFFF + kEnd64LocatorSize);
  std::vector<unsigned char> buf(static_cast<size_t>(tail));
  if (!file_.ReadAt(file_size_ - tail, buf.data(), tail)) return false;
  int64_t end = -1;
  for (int64_t i = tail - static_cast<int64_t>(kEndSize); i >= 0; --i) {
    const unsigned char* p = buf.data() + i;
    // With a tail of 100 bytes and a 10-byte comment the scan starts at 78 and stops at 68, since
    // 68 + 22 + 10 = 100.
    if (LeU32(p) == kEndSig && i + static_cast<int64_t>(kEndSize) + LeU16(p + 20) == tail) {
      end = i;
      break;
    }
  }
  if (end < 0) return false;
  const unsigned char* e = buf.data() + end;
  if (LeU16(e + 4) != 0 || LeU16(e + 6) != 0 || LeU16(e + 8) != LeU16(e + 10)) return false;  // several disks
  count = LeU16(e + 10);
  length = LeU32(e + 12);
  offset = LeU32(e + 16);
  uint64_t end_at = static_cast<uint64_t>(file_size_ - tail + end);
  if (end >= static_cast<int64_t>(kEnd64LocatorSize) && LeU32(e - kEnd64LocatorSize) == kEnd64LocatorSig) {
    const unsigned char* l = e - kEnd64LocatorSize;
    const uint64_t at = LeU64(l + 8);
    unsigned char r[kEnd64Size];
    // The 64-bit record must fit before the locator: with end_at 1000, it may start at 924 at the
    // latest (1000 - 20 - 56).
    if (LeU32(l + 4) != 0 || LeU32(l + 16) > 1 || at > end_at - kEnd64LocatorSize - kEnd64Size ||
        !file_.ReadAt(static_cast<int64_t>(at), r, kEnd64Size) || LeU32(r) != kEnd64Sig) {
      return false;
    }
    if (LeU32(r + 16) != 0 || LeU32(r + 20) != 0 || LeU64(r + 24) != LeU64(r + 32)) return false;
    count = LeU64(r + 32);
    length = LeU64(r + 40);
    offset = LeU64(r + 48);
    // The directory now has to end before the 64-bit record instead of the 32-bit one.
    end_at = at;
  }
  // The directory lies whole before the end records; every entry takes 46 bytes at least.
  return offset <= end_at && length <= end_at - offset && count <= length / kCentralSize;
}

bool ZipArchive::ReadDirectory(uint64_t offset, uint64_t length, uint64_t count) {
  // LocateDirectory has bounded length by the file's size and count by length, so damaged values
  // cannot ask for more memory than the file justifies.
  std::vector<unsigned char> dir(static_cast<size_t>(length));
  if (length > 0 && !file_.ReadAt(static_cast<int64_t>(offset), dir.data(), static_cast<int64_t>(length))) {
    return false;
  }
  directory_start_ = offset;
  members_.reserve(static_cast<size_t>(count));
  size_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (pos + kCentralSize > dir.size() || LeU32(dir.data() + pos) != kCentralSig) return false;
    const unsigned char* c = dir.data() + pos;
    const size_t name_len = LeU16(c + 28), extra_len = LeU16(c + 30), comment_len = LeU16(c + 32);
    // The three variable parts are checked together before the name and extra field are read from
    // the buffer.
    if (pos + kCentralSize + name_len + extra_len + comment_len > dir.size()) return false;
    Member m;
    m.flags = LeU16(c + 8);
    m.method = LeU16(c + 10);
    m.crc = LeU32(c + 16);
    m.packed = LeU32(c + 20);
    m.size = LeU32(c + 24);
    m.local_header = LeU32(c + 42);
    m.name.assign(reinterpret_cast<const char*>(c + kCentralSize), name_len);
    // The escape tests are evaluated before the call, which then overwrites the same fields with
    // their 64-bit values.
    if (!ReadZip64Extra(c + kCentralSize + name_len, extra_len, m, m.size == 0xFFFFFFFF, m.packed == 0xFFFFFFFF,
                        m.local_header == 0xFFFFFFFF) ||
        m.local_header >= offset) {
      return false;
    }
    members_.push_back(std::move(m));
    pos += kCentralSize + name_len + extra_len + comment_len;
  }
  return true;
}

// Gives -1 so that the reading methods can return its result directly; Refuse does the same for
// those that return bool.
long long ZipArchive::Fail(const char* text) {
  error_ = text;
  failed_ = true;
  CloseStream();
  return -1;
}

bool ZipArchive::Refuse(const char* text) {
  Fail(text);
  return false;
}

bool ZipArchive::OpenMember(size_t index) {
  CloseStream();
  error_.Clear();
  failed_ = false;
  // Stays null until every check has passed, so a refused member cannot be read.
  current_ = nullptr;
  if (index >= members_.size()) return Refuse("Invalid argument");
  const Member& m = members_[index];
  // Bit 0 marks an encrypted member.
  if (m.flags & 1) return Refuse("No password provided");
  if (m.method != kStored && m.method != kDeflated) return Refuse("Compression method not supported");
  // The local header repeats the name and may carry another extra field; the
  // data follow it and end before the directory.
  unsigned char h[kLocalSize];
  if (!file_.ReadAt(static_cast<int64_t>(m.local_header), h, kLocalSize)) return Refuse("Read error");
  // The lengths come from the local header, not the directory: a header at 100 with a 5-byte name
  // and no extra field puts the data at 135.
  const uint64_t data = m.local_header + kLocalSize + LeU16(h + 26) + LeU16(h + 28);
  // data is compared with the directory's start before the subtraction, which would otherwise wrap
  // round.
  if (LeU32(h) != kLocalSig || data > directory_start_ || m.packed > directory_start_ - data ||
      (m.method == kStored && m.packed != m.size) || !file_.Seek(static_cast<int64_t>(data))) {
    return Refuse("Zip archive inconsistent");
  }
  if (m.method == kDeflated) {
    stream_ = z_stream{};
    // Negative window bits select raw deflate data, as zip members carry no zlib header.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return Refuse("Malloc failure");
    stream_open_ = true;
    input_.resize(kInputBlock);
  }
  current_ = &m;
  packed_left_ = m.packed;
  produced_ = 0;
  crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
  return true;
}

// n must be above zero, because a count of 0 is taken as the end of the member.
long long ZipArchive::Read(char* buf, size_t n) {
  if (failed_ || current_ == nullptr) return -1;
  long long got = 0;
  if (current_->method == kStored) {
    const uint64_t k = std::min<uint64_t>(n, packed_left_);
    if (k > 0 && !file_.ReadBlock(buf, static_cast<int64_t>(k))) return Fail("Read error");
    packed_left_ -= k;
    got = static_cast<long long>(k);
  } else {
    got = Inflate(buf, n);
    if (got < 0) return got;
  }
  if (got > 0) {
    crc_ = static_cast<uint32_t>(crc32_z(crc_, reinterpret_cast<const Bytef*>(buf), static_cast<z_size_t>(got)));
    produced_ += static_cast<uint64_t>(got);
    // For a size of 10 with 8 bytes produced, Inflate leaves room for 3; a third byte brings the
    // total to 11 and fails here.
    if (produced_ > current_->size) return Fail("Zip archive inconsistent");
    return got;
  }
  return Ends();
}

// Inflates into buf until it holds something (the count) or the stream ends (0).
long long ZipArchive::Inflate(char* buf, size_t n) {
  // The stream is closed once it ends, so further reads give 0 and Ends repeats its verdict.
  if (!stream_open_) return 0;
  // At most one byte past the declared size is made: enough to see the excess.
  const uInt room = static_cast<uInt>(std::min<uint64_t>({n, current_->size - produced_ + 1, uint64_t{1} << 30}));
  stream_.next_out = reinterpret_cast<Bytef*>(buf);
  stream_.avail_out = room;
  // inflate may consume input without giving output, so it is called again until at least one byte
  // comes.
  while (stream_.avail_out == room) {
    // Refilled only when zlib has used up the block, since next_in points into input_.
    if (stream_.avail_in == 0 && packed_left_ > 0) {
      const uint64_t k = std::min<uint64_t>(input_.size(), packed_left_);
      if (!file_.ReadBlock(input_.data(), static_cast<int64_t>(k))) return Fail("Read error");
      packed_left_ -= k;
      stream_.next_in = input_.data();
      stream_.avail_in = static_cast<uInt>(k);
    }
    const int r = inflate(&stream_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      // Packed bytes after the end of the stream are not the member's.
      if (stream_.avail_in != 0 || packed_left_ != 0) return Fail("Zip archive inconsistent");
      const uInt left = stream_.avail_out;
      CloseStream();
      // The last bytes can arrive together with the end; they are returned now and the next call
      // gives 0.
      return room - left;
    }
    // No input is left and the stream has not ended: the packed data are cut short. Otherwise
    // Z_BUF_ERROR only means that more input is needed.
    if (r == Z_BUF_ERROR && stream_.avail_in == 0 && packed_left_ == 0) return Fail("Zlib error: data error");
    if (r != Z_OK && r != Z_BUF_ERROR) {
      const DString text = DString("Zlib error: ") + zError(r);
      // Fail sets error_ itself, so the composed text is assigned after it.
      Fail("");
      error_ = text;
      return -1;
    }
  }
  return room - stream_.avail_out;
}

// The member ended: it must have the size and CRC-32 its directory entry gives.
long long ZipArchive::Ends() {
  // Catches a member shorter than declared; Read has already refused a longer one.
  if (packed_left_ > 0 || produced_ != current_->size) return Fail("Zip archive inconsistent");
  // The CRC is known only here, after the bytes were handed out, so a caller must read until 0
  // before relying on them.
  if (crc_ != current_->crc) return Fail("CRC error");
  return 0;
}
