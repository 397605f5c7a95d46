/*
 * Reads and writes files through one buffered position, as separated text fields or as
 * little-endian binary values. Abre settles which bytes are served: a plain file, a member inside
 * a package, or legacy text decoded piece by piece to UTF-8. Reads take from the window between
 * rcur_ and rend_, which FillBuffer renews; writes gather in wbuf_ until FlushWrites, and each
 * side gives way to the other so that fpos_ keeps matching the OS position. Text put back waits in
 * pushback_ and is read first. Close flushes, encodes legacy text and puts a safely saved file in
 * place of the old one.
 */
#include "services/fichero.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/dstring_parse.h"
#include "core/fatal.h"
#include "core/filenames.h"
#include "core/temps.h"
#include "platform/c_locale.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "services/idioma.h"
#include "services/legacy_text.h"
#include "services/monitor.h"
#include "services/paquete.h"

namespace {

// The file class's own messages: the language's, or English while the language
// file itself is read.
DString Texto_Fichero(int n, const char* ingles) { return LanguageTextOr("ZarerADE", n, ingles); }

// Size of the read buffer, and the level at which gathered writes go out. Blocks of at least this
// size can go around the buffers.
constexpr size_t kBufferSize = 65536;

// The map packages serve unless another provider (or none) is installed.
std::atomic<TVirtualFatMultipleFiles*> g_provider{nullptr};
// A null provider is a valid choice, so a flag of its own tells it from no choice having been
// made.
std::atomic<bool> g_provider_chosen{false};

TVirtualFatMultipleFiles* Provider() {
  if (!g_provider_chosen.load()) return &MapPackages();
  return g_provider.load();
}

// Characters that end the content of a text line.
struct StopTable {
  // The NUL counts as a stop too, besides the line ends and the ';' that opens a comment.
  bool stop[256] = {};
  StopTable() {
    stop[0] = stop[static_cast<unsigned char>('\r')] = stop[static_cast<unsigned char>('\n')] =
        stop[static_cast<unsigned char>(';')] = true;
  }
};
const StopTable kLineStops;

// Scanning eight characters at a time: a character equal to the one sought
// becomes a zero byte after an XOR with the character repeated over a word,
// and the lowest zero byte of a word is marked exactly (a borrow only marks
// bytes above a zero byte), so on a little-endian machine the first match is
// the lowest mark.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordScan = true;
#else
constexpr bool kWordScan = false;
#endif
// A one in each byte. Multiplied by a character it repeats it over the word; shifted left by 7 it
// is the top bit of each byte.
constexpr uint64_t kOnes = 0x0101010101010101ULL;

// A zero byte borrows to 0xFF and is marked by its top bit. A byte such as 0x41 becomes 0x40 and
// gets no mark, and for bytes from 0x80 up ~v clears the mark.
uint64_t ZeroBytes(uint64_t v) { return (v - kOnes) & ~v & (kOnes << 7); }

// memcpy allows any alignment of p, which a cast to a uint64_t pointer would not.
uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// A mark is the top bit of its byte, so the trailing zeros divided by 8 give the byte's index: a
// lowest mark at bit 23 gives 2. `marks` must not be zero, as __builtin_ctzll is undefined for it.
const char* FirstMarked(const char* p, uint64_t marks) { return p + (__builtin_ctzll(marks) >> 3); }

// The first byte in [p, end) that ends a line's content, or end.
const char* FindLineStop(const char* p, const char* end) {
  if constexpr (kWordScan) {
    // Whole words only, so nothing at or past `end` is loaded; the table takes the last bytes,
    // fewer than 8.
    for (; end - p >= 8; p += 8) {
      const uint64_t w = LoadWord(p);
      const uint64_t marks = ZeroBytes(w) | ZeroBytes(w ^ (kOnes * '\r')) |
                             ZeroBytes(w ^ (kOnes * '\n')) | ZeroBytes(w ^ (kOnes * ';'));
      if (marks != 0) return FirstMarked(p, marks);
    }
  }
  while (p < end && !kLineStops.stop[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

void AssignBytes(DString& out, const char* data, size_t n) { out.Assign(data, static_cast<int>(n)); }

// Declared apart to carry the attribute, with which the compiler checks the arguments against the
// format.
int FormatC(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatC(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = platform::VFormatC(buffer, size, format, args);
  va_end(args);
  return n;
}

// Shifts make the result the same on machines of either byte order: 0x0102 in 2 bytes is stored as
// 02 01. Higher bytes of v are dropped.
void PutLE(unsigned char* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The inverse of PutLE. It spreads no sign, so a caller that wants a signed value casts to the
// type of that width: FF FF gives 65535, and -1 as int16_t.
uint64_t GetLE(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, opening and closing

TFicheroQJX::TFicheroQJX() { SetFieldSeparators(" \t\n"); }

// Sorts the 256 byte values into plain, separator, quote and end for the field scan. The quote is
// entered after the separators, so it stays a quote even when it is listed among them.
void TFicheroQJX::SetFieldSeparators(const char* chars) {
  field_separators_.Assign(chars);
  std::fill(std::begin(char_kind_), std::end(char_kind_), kPlain);
  for (const char* p = field_separators_.Text(); *p; ++p) char_kind_[static_cast<unsigned char>(*p)] = kSeparator;
  char_kind_[static_cast<unsigned char>('"')] = kQuote;
  char_kind_[0] = kEnd;
  // Becomes one more than the highest byte that is not plain. With the separators " \t\n" that
  // byte is the quote (34), so the bound is 35.
  stop_below_ = 0;
  for (unsigned c = 0; c < 256; ++c)
    if (char_kind_[c] != kPlain) stop_below_ = c + 1;
  // Zero leaves the scan to the table alone. The word scan skips bytes with the top bit set, so it
  // cannot be used when a separator lies up there.
  if (!kWordScan || stop_below_ > 127) stop_below_ = 0;
}

TFicheroQJX::TFicheroQJX(const char* path, int flags) : TFicheroQJX() {
  if (!Abre(path, flags)) RaiseFatalError(DString("Cannot open the file ") + path);
}

// More exceptions in flight than at the open mean that unwinding destroys this object. Comparing
// with the count at the open, not with zero, lets a file that is opened and finished during an
// unwinding still be saved.
TFicheroQJX::~TFicheroQJX() {
  // A writer left by an exception did not finish its file: keep the old one.
  if (std::uncaught_exceptions() > uncaught_at_open_) save_abandoned_ = true;
  // The result is lost here; a caller that must know whether the save worked calls Close itself.
  Close();
}

void TFicheroQJX::SetPackageProvider(TVirtualFatMultipleFiles* provider) {
  // The provider goes in before the flag, so a thread that sees the flag set also sees the
  // provider.
  g_provider.store(provider);
  g_provider_chosen.store(true);
}

TVirtualFatMultipleFiles* TFicheroQJX::PackageProvider() { return Provider(); }

// A variant held in memory counts as open although file_ is not.
bool TFicheroQJX::Esta_Abierto() const { return in_memory_ || file_.IsOpen(); }

// Exactly one of kRead, kWrite and kAppend must be given. The steps depend on their order: flags,
// package search, backups, safe-save target, the open itself, then the narrowing to a member, the
// decoding and the leading number. A member that is not found or a text that cannot be decoded
// closes the file again.
bool TFicheroQJX::Abre(const char* path, int flags) {
  if (Esta_Abierto()) return false;
  path_.Assign(path);
  prev_char_ = 0;
  const int rwa = flags & (kRead | kWrite | kAppend);
  if (rwa != kRead && rwa != kWrite && rwa != kAppend) RaiseFatalError("Error in TFicheroQJX::Abre: flags that do not go together");
  // Appending or updating would mix the file's encoding with another.
  if ((flags & kLegacyText) && (rwa == kAppend || (flags & kUpdate))) RaiseFatalError("Error in TFicheroQJX::Abre: flags that do not go together");

  DString open_path(path);
  DString member;
  TVirtualFatMultipleFiles* provider = Provider();
  // Only plain reading looks into packages. When the folder part of the path is itself a package,
  // as in "a.pkg/b.txt", the package is opened and "b.txt" becomes the member to find.
  if (provider && rwa == kRead && (flags & kUpdate) == 0) {
    DString folder = DirectoryOf(path);
    if (!folder.IsEmpty() && provider->IsPackage(folder)) {
      member = FileNameOf(path);
      open_path = folder;
      flags |= kHandle;
    }
  }
  const bool is_member = !member.IsEmpty();

  // The copies are made before the open, because opening with kWrite starts the file anew. With
  // kSafeSave the .BAK is left to FinishSafeSave.
  if (rwa != kRead && (flags & kSafeSave) == 0 && FileExists(path)) {
    if (flags & kBackupExt) {
      DString bak(path);
      ChangeExtension(bak, "BAK");
      platform::CopyFileNarrow(path, bak.Text(), false);
    }
    if (flags & kBackupAppend) {
      DString bak(path);
      bak.Append(".BAK");
      platform::CopyFileNarrow(path, bak.Text(), false);
    }
  }
  if (rwa != kRead && (flags & kSafeSave)) {
    // A link is saved through: the file it points to is replaced, beside which
    // the temporary file is written.
    target_path_.Assign(platform::SaveTargetNarrow(path).c_str());
    if (target_path_.IsEmpty()) {
      error_.Assign(Texto_Fichero(349, "The file is a symbolic link that leads to no file (a loop of links)").Text());
      return false;
    }
    safe_save_pending_ = true;
    open_path = target_path_;
    // FinishSafeSave builds the same name from target_path_, so the two must change together.
    open_path.Append(".$$$");
  }

  // Close leaves error_ and write_failed_ standing so that they can still be asked for; a new open
  // starts without them.
  error_.Clear();
  write_failed_ = false;
  save_abandoned_ = false;
  eof_hit_ = false;
  uncaught_at_open_ = std::uncaught_exceptions();
  if (!OpenBackEnd(open_path.Text(), flags)) {
    // With the mark still set, Close would go on to finish a save that never began.
    safe_save_pending_ = false;
    target_path_.Clear();
    return false;
  }

  if (is_member) {
    // The package itself is read as binary while the provider searches it; the caller's flags come
    // back once the member is found.
    flags_ = kRead | kBinary | kHandle;
    int64_t offset = 0, size = 0;
    const int64_t package_size = content_size_;
    SetPos(0);
    const bool found = provider->LocateMember(*this, open_path, member, offset, size);
    // The range is checked by subtraction because offset + size could overflow. Once offset <=
    // package_size holds, package_size - offset cannot.
    if (!found || offset < 0 || size < 0 || offset > package_size || size > package_size - offset) {
      file_.Close();
      flags_ = 0;
      rcur_ = rend_ = nullptr;
      return false;
    }
    // From here positions count from the member's first byte, and SetPos(0) below seeks to this
    // offset in the package.
    content_offset_ = offset;
    content_size_ = size;
    is_member_ = true;
    flags_ = flags;
    rcur_ = rend_ = nullptr;
    SetPos(0);
    // An error noted during the search must not make the opened member look damaged.
    error_.Clear();
  }
  if ((flags & kLegacyText) && rwa == kRead && !DecodeLegacyContent()) {
    file_.Close();
    flags_ = 0;
    rcur_ = rend_ = nullptr;
    return false;
  }
  // Takes the first four bytes off as a little-endian number, so the caller's reading begins
  // behind them. With fewer bytes leading_value_ keeps its value and error_ is set, but the file
  // stays open.
  if ((flags & kLeadingInt) && rwa == kRead) {
    unsigned char b[4];
    if (ReadExact(b, 4)) leading_value_ = static_cast<int32_t>(GetLE(b, 4));
  }
  line_counter_ = 0;
  return true;
}

// Opens file_ and resets the window, the write buffer and the decoding state. The content is the
// whole file at first; Abre narrows it for a member.
bool TFicheroQJX::OpenBackEnd(const char* path, int flags) {
  const int rwa = flags & (kRead | kWrite | kAppend);
  platform::File::Access access = platform::File::kRead;
  platform::File::Disposition disp = platform::File::kOpenExisting;
  if (rwa == kWrite) {
    // A text put in the legacy code page at Close is read back first.
    access = (flags & kLegacyText) ? platform::File::kReadWrite : platform::File::kWrite;
    disp = platform::File::kCreateAlways;
  } else if (rwa == kAppend) {
    // kOpenAlways keeps what the file holds and creates it when it is missing.
    access = platform::File::kReadWrite;
    disp = platform::File::kOpenAlways;
  }
  if (flags & kUpdate) access = platform::File::kReadWrite;
  // The stream back end appends at the end; the handle writes where it stands.
  const bool append = rwa == kAppend && (flags & kHandle) == 0;
  if (!file_.Open(path, access, disp, append, creation_mode_)) return false;
  flags_ = flags;
  fpos_ = 0;
  rcur_ = rend_ = nullptr;
  wbuf_.clear();
  // Only the bytes read are ever looked at: the buffer is not zero-filled, and
  // kept across opens.
  if (!rbuf_) rbuf_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  content_offset_ = 0;
  content_size_ = std::max<int64_t>(0, file_.SizeAtOpen());
  is_member_ = false;
  wrote_non_ascii_ = false;
  pieces_.clear();
  next_piece_ = 0;
  return true;
}

TFicheroQJX::Encoding TFicheroQJX::ContentEncoding() { return EncodingOfContent(Size()); }

// kOther is also the answer after a read error; error_ tells the two apart. The caller's position
// survives, since the pass reads at explicit positions.
TFicheroQJX::Encoding TFicheroQJX::EncodingOfContent(int64_t size) {
  // One pass in pieces of the buffer; a sequence cut at a piece's end is carried
  // to the next piece.
  // Decoded content is UTF-8, and holds a character above ASCII (what made it
  // need decoding).
  if (ServesDecoded()) return Encoding::kUtf8;
  // The buffer is used for the pass: a read window in it is given up.
  DropReadWindow();
  char* const buf = rbuf_.get();
  size_t carry = 0;
  bool ascii = true;
  for (int64_t pos = 0; pos < size;) {
    // The read fills what the carried bytes leave free: with 2 bytes carried, at most 65534 are
    // asked for.
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kBufferSize - carry), size - pos));
    if (!ReadAtDirect(pos, buf + carry, static_cast<int64_t>(want))) {
      SetError(Texto_Fichero(338, "Error reading the file").Text());
      return Encoding::kOther;
    }
    pos += static_cast<int64_t>(want);
    const size_t n = carry + want;
    // As long as the content is pure ASCII this quick test is enough; from the first other byte
    // on, each piece gets the full check.
    if (ascii && platform::AsciiPrefix(buf, n) == n) {
      carry = 0;
      continue;
    }
    ascii = false;
    // The last piece is checked whole, so a sequence cut off by the end of the content counts as
    // invalid instead of being carried on.
    const size_t whole = pos < size ? platform::Utf8WholePrefix(buf, n) : n;
    if (!platform::IsValidUtf8(std::string_view(buf, whole))) return Encoding::kOther;
    carry = n - whole;
    std::memmove(buf, buf + whole, carry);
  }
  return ascii ? Encoding::kAscii : Encoding::kUtf8;
}

// Hands the content to `each` in pieces of at most kBufferSize bytes that end after a line feed
// where there is one. Returns false after a read error, which sets error_, or when `each` returns
// false; callers tell the two apart with HasError. The view points into rbuf_, so it is good only
// during the call, and no read window may be in use there.
template <class Each>
bool TFicheroQJX::ForEachLinePiece(int64_t size, Each&& each) {
  char* const buf = rbuf_.get();
  size_t carry = 0;
  for (int64_t pos = 0; pos < size;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kBufferSize - carry), size - pos));
    if (file_.ReadAt(content_offset_ + pos, buf + carry, want) != static_cast<int64_t>(want)) {
      SetError(Texto_Fichero(338, "Error reading the file").Text());
      return false;
    }
    pos += static_cast<int64_t>(want);
    const size_t n = carry + want;
    size_t cut = n;
    if (pos < size) {
      // Without a line feed, at a UTF-8 character's end: a line that long is
      // rare, and a single-byte code page may be cut anywhere.
      size_t lf = n;
      while (lf > 0 && buf[lf - 1] != '\n') --lf;
      cut = lf > 0 ? lf : platform::Utf8WholePrefix(buf, n);
    }
    if (!each(std::string_view(buf, cut))) return false;
    // What lies behind the cut opens the next piece: of "ab\ncd" with more to come, cut is 3 and
    // the 2 bytes "cd" move to the front.
    carry = n - cut;
    std::memmove(buf, buf + cut, carry);
  }
  return true;
}

// ASCII and UTF-8 are served as they stand; other content gets an index of decoded pieces. A false
// from ReadSmallContent is no failure, it only leaves the decision to the full pass.
bool TFicheroQJX::DecodeLegacyContent() {
  Encoding encoding = Encoding::kOther;
  if (!ReadSmallContent(encoding)) {
    encoding = EncodingOfContent(content_size_);
    if (HasError()) return false;
    // A content that fits the buffer is there whole from the pass: it becomes
    // the read window.
    if (encoding != Encoding::kOther && content_size_ > 0 && content_size_ <= static_cast<int64_t>(kBufferSize) &&
        file_.Seek(content_offset_ + content_size_) >= 0) {
      // fpos_ has to be the position of the window's end, which is why the OS position was moved
      // there first.
      rcur_ = rbuf_.get();
      rend_ = rcur_ + content_size_;
      fpos_ = content_offset_ + content_size_;
    }
  }
  return encoding != Encoding::kOther || IndexDecodedContent();
}

bool TFicheroQJX::ReadSmallContent(Encoding& encoding) {
  // A file just opened that fits the buffer (a map calibration, a settings
  // file) is read with one call of the OS, which leaves the OS position at its
  // end, and checked in the buffer, which is then its read window.
  if (is_member_ || fpos_ != 0 || content_size_ <= 0 || content_size_ > static_cast<int64_t>(kBufferSize))
    return false;
  const int64_t got = file_.Read(rbuf_.get(), static_cast<size_t>(content_size_));
  if (got != content_size_) {
    // The file changed since it was opened: the pass at explicit positions
    // below says so.
    if (got > 0) fpos_ = got;
    return false;
  }
  fpos_ = content_size_;
  const std::string_view all(rbuf_.get(), static_cast<size_t>(content_size_));
  if (platform::AsciiPrefix(all.data(), all.size()) == all.size()) encoding = Encoding::kAscii;
  else encoding = platform::IsValidUtf8(all) ? Encoding::kUtf8 : Encoding::kOther;
  // Content in another encoding gets no window here: its raw bytes must not be served before
  // IndexDecodedContent has run.
  if (encoding != Encoding::kOther) {
    rcur_ = rbuf_.get();
    rend_ = rcur_ + content_size_;
  }
  return true;
}

// Goes through the content once and notes where each piece starts in the file and in the decoded
// text, without keeping that text. Pieces of 100 and 50 bytes that decode to 104 and 50 give the
// entries {0, 0}, {100, 104} and {150, 154}. SetPos searches these entries, and LoadDecodedPiece
// decodes one piece at a time.
bool TFicheroQJX::IndexDecodedContent() {
  const DString page = LegacyCodePage();
  std::vector<DecodedPiece> pieces;
  // Starting at content_offset_ makes the noted file positions absolute, so the offset can be set
  // to 0 further down.
  int64_t file_pos = content_offset_, text_pos = 0;
  if (!ForEachLinePiece(content_size_, [&](std::string_view piece) {
        size_t size = 0;
        if (!LegacyPieceDecodedSize(page, piece, size)) return false;
        pieces.push_back({file_pos, text_pos});
        file_pos += static_cast<int64_t>(piece.size());
        text_pos += static_cast<int64_t>(size);
        return true;
      })) {
    // Without a read error it was LegacyPieceDecodedSize that refused the piece.
    if (!HasError()) error_ = UnknownCodePageError();
    return false;
  }
  // A closing entry, so that piece i always has its end in entry i + 1.
  pieces.push_back({file_pos, text_pos});
  pieces_.swap(pieces);
  page_ = page;
  // The decoded text stands for the file.
  content_offset_ = 0;
  content_size_ = text_pos;
  return LoadDecodedPiece(0);
}

// Makes piece i the read window: rbuf_ takes its raw bytes, decoded_ its text, and fpos_ the text
// position of its end. Entry i + 1 must exist. The raw bytes fit rbuf_ because the pieces were cut
// from that same buffer.
bool TFicheroQJX::LoadDecodedPiece(size_t i) {
  const DecodedPiece& a = pieces_[i];
  const DecodedPiece& b = pieces_[i + 1];
  const size_t n = static_cast<size_t>(b.file_pos - a.file_pos);
  decoded_.clear();
  // The file changed since the open when its bytes do not decode to the size
  // the open counted.
  if (file_.ReadAt(a.file_pos, rbuf_.get(), n) != static_cast<int64_t>(n) ||
      !DecodeLegacyPiece(page_, std::string_view(rbuf_.get(), n), decoded_) ||
      static_cast<int64_t>(decoded_.size()) != b.text_pos - a.text_pos) {
    SetError(Texto_Fichero(338, "Error reading the file").Text());
    // Without a window, the next SetPos loads its piece anew.
    rcur_ = rend_ = nullptr;
    return false;
  }
  rcur_ = decoded_.data();
  rend_ = rcur_ + decoded_.size();
  fpos_ = b.text_pos;
  // The piece in the window is therefore next_piece_ - 1, which SetPos relies on.
  next_piece_ = i + 1;
  return true;
}

// Turns the UTF-8 text just written into the legacy code page; it reads the file back, so Close
// calls it after the flush. True is also returned when the text stays UTF-8: a piece could not be
// encoded, or the result would be taken for UTF-8 when it is opened again.
bool TFicheroQJX::EncodeLegacyContent() {
  // A first pass finds whether the rule takes the legacy form; the second writes
  // it over the text, in place when no piece grows (so in every single-byte code
  // page), else gathered first.
  const int64_t size = file_.Size();
  const DString page = LegacyCodePage();
  std::string out;
  bool reads_as_utf8 = true, shrinks = true;
  const bool fits = ForEachLinePiece(size, [&](std::string_view piece) {
    out.clear();
    if (!EncodeLegacyPiece(page, piece, out, reads_as_utf8)) return false;
    // A single growing piece rules out writing in place, as it would run over bytes not yet read.
    shrinks = shrinks && out.size() <= piece.size();
    return true;
  });
  // A read error fails the save, while a text that does not fit the code page is simply left as it
  // is.
  if (HasError()) return false;
  if (!fits || reads_as_utf8) return true;
  std::string all;
  int64_t written = 0;
  // In place, the writing cannot overtake the reading: a piece is in rbuf_ before its encoded
  // form, no longer than the piece, is written. The reads name their positions while the writes
  // follow the OS position, so ReadAt must not move it.
  bool ok = file_.Seek(0) >= 0 && ForEachLinePiece(size, [&](std::string_view piece) {
    out.clear();
    bool ignored = true;
    EncodeLegacyPiece(page, piece, out, ignored);
    if (!shrinks) {
      all += out;
      return true;
    }
    written += static_cast<int64_t>(out.size());
    return file_.Write(out.data(), out.size());
  });
  if (ok && !shrinks) {
    ok = file_.Seek(0) >= 0 && file_.Write(all.data(), all.size());
    written = static_cast<int64_t>(all.size());
  }
  // Cuts off what a shorter result leaves of the old text: 1000 bytes encoded to 960 would
  // otherwise keep the last 40.
  if (!ok || !file_.Truncate(written)) {
    SetWriteError(Texto_Fichero(339, "Error writing the file"));
    return false;
  }
  fpos_ = written;
  return true;
}

// Only sets a mark that Close reads. With kSafeSave the temporary file is then deleted and Close
// returns false; without it the bytes already written stay, and just the legacy encoding is
// skipped.
void TFicheroQJX::AbandonSave() { save_abandoned_ = true; }

// The flush comes first, then the encoding, the sync and the closing, and last the replacement of
// the old file, which happens only if nothing failed before. A second call returns the result of
// the first, kept in write_failed_.
bool TFicheroQJX::Close() {
  if (!file_.IsOpen() && !safe_save_pending_) return !write_failed_;
  bool ok = !write_failed_;
  if (file_.IsOpen()) {
    if (!FlushWrites()) ok = false;
    if (ok && wrote_non_ascii_ && !save_abandoned_ && !EncodeLegacyContent()) ok = false;
    // The new bytes must be on the disk before the old file is given up, or a loss of power could
    // leave neither whole.
    if (ok && safe_save_pending_ && !save_abandoned_ && !file_.Sync()) {
      SetWriteError(Texto_Fichero(340, "Error writing the file to disk"));
      ok = false;
    }
    // Closed even after a failure, and before FinishSafeSave moves or deletes the file.
    if (!file_.Close()) {
      SetError(Texto_Fichero(341, "Error closing the file").Text());
      ok = false;
    }
  }
  if (safe_save_pending_) FinishSafeSave(ok);
  flags_ = 0;
  rcur_ = rend_ = nullptr;
  wbuf_.clear();
  // The swap gives the memory back, which clear would normally keep.
  std::string().swap(decoded_);
  pieces_.clear();
  next_piece_ = 0;
  wrote_non_ascii_ = false;
  pushback_.clear();
  pushback_pos_ = 0;
  fpos_ = 0;
  content_offset_ = content_size_ = 0;
  is_member_ = false;
  safe_save_pending_ = false;
  target_path_.Clear();
  if (!ok) write_failed_ = true;
  return ok;
}

// Expects the temporary file to be closed. `ok` brings the result so far and goes back false when
// the save did not take place. The failing paths delete the temporary file, so none is left beside
// the target.
void TFicheroQJX::FinishSafeSave(bool& ok) {
  DString temp(target_path_);
  temp.Append(".$$$");
  if (!ok || save_abandoned_) {
    platform::DeleteFileNarrow(temp.Text());
    if (save_abandoned_) ok = false;
    return;
  }
  if (!FileExists(temp.Text())) return;
  // A save that changes no byte leaves the file and its .BAK alone: the .BAK
  // still holds what the file was before its last real change.
  if (platform::SameFileContent(temp.Text(), target_path_.Text())) {
    platform::DeleteFileNarrow(temp.Text());
    return;
  }
  if (FileExists(target_path_.Text())) {
    DString bak(target_path_);
    bak.Append(".BAK");
    // Without a backup the target is not touched, so a failed copy costs the new text but not the
    // old one.
    if (!platform::CopyFileNarrow(target_path_.Text(), bak.Text(), false)) {
      SetError(Texto_Fichero(342, "The backup copy could not be written, so the file was not replaced").Text());
      platform::DeleteFileNarrow(temp.Text());
      ok = false;
      return;
    }
  }
  if (!platform::ReplaceFileNarrow(temp.Text(), target_path_.Text())) {
    SetError(Texto_Fichero(343, "The new file could not replace the old one").Text());
    platform::DeleteFileNarrow(temp.Text());
    ok = false;
  }
}

// The first text stays, since later errors are often just its consequences.
void TFicheroQJX::SetError(const char* text) {
  if (error_.IsEmpty()) error_.Assign(text);
}

// Adds the system's own reason to the text when file_ has one. It has to be called before another
// operation on file_ can change that reason.
void TFicheroQJX::SetWriteError(DString text) {
  if (file_.Error() != 0) text += DString(": ") + platform::ErrorText(file_.Error()).c_str();
  SetError(text.Text());
}

// ---------------------------------------------------------------------------
// The buffered back ends

void TFicheroQJX::NoteWritten(const void* data, size_t n) {
  // Close encodes only a text in which such a byte was written. Once one is found, later blocks
  // are not scanned.
  if ((flags_ & kLegacyText) != 0 && !wrote_non_ascii_)
    wrote_non_ascii_ = platform::AsciiPrefix(static_cast<const char*>(data), n) < n;
}

// wbuf_ is emptied even when the write fails: the bytes are not tried again, and write_failed_
// carries the failure on to Close.
bool TFicheroQJX::FlushWrites() {
  if (wbuf_.empty()) return true;
  NoteWritten(wbuf_.data(), wbuf_.size());
  const bool ok = file_.Write(wbuf_.data(), wbuf_.size());
  if (ok) {
    fpos_ += static_cast<int64_t>(wbuf_.size());
  } else {
    write_failed_ = true;
    SetWriteError(Texto_Fichero(339, "Error writing the file"));
  }
  wbuf_.clear();
  // Appended bytes land at the end, wherever the position stood.
  if ((flags_ & kAppend) && (flags_ & kHandle) == 0) fpos_ = std::max<int64_t>(0, file_.Seek(0, 1));
  return ok;
}

// Moves the OS position back over bytes read ahead but not taken, so that a direct read or write
// starts where the caller stands. With 65536 bytes read from the start and 100 taken, it seeks
// back to 100.
void TFicheroQJX::DropReadWindow() {
  if (rcur_ == nullptr) return;
  const int64_t unread = rend_ - rcur_;
  if (unread > 0) {
    fpos_ -= unread;
    file_.Seek(fpos_);
  }
  rcur_ = rend_ = nullptr;
}

// Loads the next window once the present one is used up. False means the end or an error, and
// error_ is set only for an error.
bool TFicheroQJX::FillBuffer() {
  if (!file_.IsOpen()) return false;
  if (ServesDecoded()) return next_piece_ + 1 < pieces_.size() && LoadDecodedPiece(next_piece_);
  // Gathered writes go out first, so that reading goes on behind them.
  if (!wbuf_.empty() && !FlushWrites()) return false;
  size_t want = kBufferSize;
  if (is_member_ || ContentFixedAtOpen()) {
    // fpos_ counts in the whole file, hence the offset in the sum. The limit keeps a member's
    // reader from running into the package bytes behind it.
    const int64_t left = content_offset_ + content_size_ - fpos_;
    if (left <= 0) return false;
    want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(want)));
  }
  const int64_t got = file_.Read(rbuf_.get(), want);
  if (got <= 0) {
    if (got < 0) SetError(Texto_Fichero(338, "Error reading the file").Text());
    return false;
  }
  rcur_ = rbuf_.get();
  rend_ = rcur_ + got;
  fpos_ += got;
  return true;
}

// Small blocks gather in wbuf_; a large one is written at once, but after what was gathered, so
// the bytes keep their order. True for a small block means it was taken, not that it is in the
// file: a failure may show at a later flush or in Close.
bool TFicheroQJX::RawWrite(const void* data, size_t n) {
  if (!file_.IsOpen() || (flags_ & (kWrite | kAppend | kUpdate)) == 0) {
    write_failed_ = true;
    SetError(Texto_Fichero(344, "The file is not open for writing").Text());
    return false;
  }
  // After reading ahead the OS position lies beyond the caller's, and the bytes would land too far
  // on.
  DropReadWindow();
  if (n >= kBufferSize) {
    if (!FlushWrites()) return false;
    NoteWritten(data, n);
    if (!file_.Write(data, n)) {
      write_failed_ = true;
      SetWriteError(Texto_Fichero(339, "Error writing the file"));
      return false;
    }
    fpos_ += static_cast<int64_t>(n);
    if ((flags_ & kAppend) && (flags_ & kHandle) == 0) fpos_ = std::max<int64_t>(0, file_.Seek(0, 1));
    return true;
  }
  const char* p = static_cast<const char*>(data);
  wbuf_.insert(wbuf_.end(), p, p + n);
  if (wbuf_.size() >= kBufferSize) return FlushWrites();
  return !write_failed_;
}

// Takes from the window first, then refills it or, for a large rest, reads straight into `data`.
// When the content ends early, the bytes that did come are in `data`, eof_hit_ is set and the
// result is false.
bool TFicheroQJX::RawRead(void* data, size_t n) {
  char* out = static_cast<char*>(data);
  size_t done = 0;
  while (done < n) {
    if (rcur_ < rend_) {
      const size_t take = std::min(n - done, static_cast<size_t>(rend_ - rcur_));
      std::memcpy(out + done, rcur_, take);
      rcur_ += take;
      done += take;
      continue;
    }
    const size_t left = n - done;
    if (left >= kBufferSize && file_.IsOpen() && !ServesDecoded()) {
      // A large block goes straight into the caller's memory.
      if (!wbuf_.empty() && !FlushWrites()) return false;
      DropReadWindow();
      size_t want = left;
      if (is_member_) {
        // A direct read goes around the limit in FillBuffer, so the member's end is applied here
        // as well.
        const int64_t room = content_offset_ + content_size_ - fpos_;
        want = room <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(left)));
      }
      const int64_t got = want ? file_.Read(out + done, want) : 0;
      if (got < 0) SetError(Texto_Fichero(338, "Error reading the file").Text());
      if (got > 0) {
        fpos_ += got;
        done += static_cast<size_t>(got);
      }
      // A short read counts as the end, and so does a member's end, where less was asked for than
      // is left.
      if (got <= 0 || static_cast<size_t>(got) < left) break;
      continue;
    }
    if (!FillBuffer()) break;
  }
  if (done < n) {
    eof_hit_ = true;
    return false;
  }
  return true;
}

// Reads n bytes at a position of the content and leaves the caller's position where it was. It
// returns true only if all n bytes came.
bool TFicheroQJX::ReadAtDirect(int64_t pos, void* data, int64_t n) {
  if (!file_.IsOpen() || pos < 0 || n < 0) return false;
  if (ServesDecoded()) {
    // Through the read window, put back where it stood.
    if (pos > content_size_ || n > content_size_ - pos) return false;
    const int64_t at = Tell();
    const bool ok = SetPos(pos) && RawRead(data, static_cast<size_t>(n));
    // The position is put back even after a failed read, which is why SetPos stands before `ok`.
    return SetPos(at) && ok;
  }
  // The bytes sought may still lie in wbuf_, where a read from the file would miss them.
  if (!wbuf_.empty() && !FlushWrites()) return false;
  if (is_member_ && (pos > content_size_ || n > content_size_ - pos)) return false;
  const int64_t got = file_.ReadAt(content_offset_ + pos, data, static_cast<size_t>(n));
  if (got < 0) SetError(Texto_Fichero(338, "Error reading the file").Text());
  return got == n;
}

// The cast to unsigned char keeps bytes from 0x80 up apart from -1, which stands for the end.
int TFicheroQJX::NextChar() {
  if (rcur_ < rend_) return static_cast<unsigned char>(*rcur_++);
  if (!FillBuffer()) {
    eof_hit_ = true;
    return -1;
  }
  return static_cast<unsigned char>(*rcur_++);
}

// `pos` counts from the content's start. A target inside the window only moves rcur_; for others
// the writes are flushed and the OS position is moved, or another piece is decoded. eof_hit_ is
// cleared, so the end has to be met again by a read.
bool TFicheroQJX::SetPos(int64_t pos) {
  if (!file_.IsOpen() || pos < 0) return false;
  if (ServesDecoded()) {
    if (pos > content_size_) return false;
    eof_hit_ = false;
    const int64_t window_start = pieces_[next_piece_ - 1].text_pos;
    // A pos equal to fpos_ stays with the window: rcur_ then stands at its end, and the next read
    // loads the piece that follows.
    if (rcur_ == nullptr || pos < window_start || pos > fpos_) {
      // The piece that holds pos (the last one for the end).
      auto it = std::upper_bound(pieces_.begin(), pieces_.end() - 1, pos,
                                 [](int64_t p, const DecodedPiece& d) { return p < d.text_pos; });
      // With starts 0 and 104 and the end 154, pos 50 gives piece 0 and pos 104 piece 1. So does
      // pos 154, because the closing entry is left out of the search.
      if (!LoadDecodedPiece(static_cast<size_t>(it - pieces_.begin()) - 1)) return false;
    }
    rcur_ = decoded_.data() + (pos - pieces_[next_piece_ - 1].text_pos);
    return true;
  }
  const int64_t abs = content_offset_ + pos;
  eof_hit_ = false;
  if (rcur_ != nullptr && wbuf_.empty()) {
    // Counted from the start of rbuf_, so bytes already taken can be gone back to without a read.
    // With fpos_ at 1000 and a window of 600 bytes, positions 400 to 1000 are served from it.
    const int64_t window_start = fpos_ - (rend_ - rbuf_.get());
    if (abs >= window_start && abs <= fpos_) {
      rcur_ = rbuf_.get() + (abs - window_start);
      return true;
    }
  }
  if (!FlushWrites()) return false;
  rcur_ = rend_ = nullptr;
  if (file_.Seek(abs) < 0) return false;
  fpos_ = abs;
  return true;
}

// fpos_ is the OS position, and the caller's differs by what is buffered. With fpos_ 65536 and
// 65436 bytes unread it is 100; with fpos_ 100 and 20 bytes gathered it is 120.
int64_t TFicheroQJX::Tell() {
  const int64_t logical =
      rcur_ != nullptr ? fpos_ - (rend_ - rcur_) : fpos_ + static_cast<int64_t>(wbuf_.size());
  return logical - content_offset_;
}

int64_t TFicheroQJX::Size() { return SizeLeaving(1); }

// Open only for reading, the known size is returned while it leaves at least `need` bytes behind
// the position; otherwise the OS is asked. Size passes 1, so at the end of the content it looks
// again.
int64_t TFicheroQJX::SizeLeaving(int64_t need) {
  if (is_member_ || ServesDecoded() || ContentFixedAtOpen()) return content_size_;
  if (!file_.IsOpen()) return 0;
  // Open only for reading, the file changes size only by another writer: the
  // size seen serves until a caller looks at or past its end (an end check, a
  // length read from the file), which asks again and so sees what was appended.
  const bool reading_only = (flags_ & (kWrite | kAppend | kUpdate)) == 0;
  if (reading_only && content_size_ - Tell() >= need) return content_size_;
  const int64_t os = std::max<int64_t>(0, file_.Size());
  if (reading_only) content_size_ = os;
  // Gathered writes may reach past what the OS knows: 100 bytes in the file, fpos_ 100 and 20
  // bytes gathered make 120. Writing in the middle, the OS size is the larger one.
  return std::max(os, fpos_ + static_cast<int64_t>(wbuf_.size()));
}

// With kHandle the end is told by the position, so it shows right after the last byte. Otherwise
// it shows only once a read has run out of bytes.
bool TFicheroQJX::Eof() {
  if (flags_ & kHandle) return Tell() >= Size();
  return eof_hit_;
}

bool TFicheroQJX::WriteBlock(const void* data, int64_t n, TMonitorProc* monitor, int chunk) {
  if (n < 0) return false;
  if (monitor) return BlockWithMonitor(true, const_cast<void*>(data), n, monitor, chunk);
  // The observer sees the bytes before they are written, and once: with a monitor, the pieces come
  // back through here without one.
  if (observer_ && n > 0) observer_(observer_context_, data, n);
  return RawWrite(data, static_cast<size_t>(n));
}

bool TFicheroQJX::ReadBlock(void* data, int64_t n, TMonitorProc* monitor, int chunk) {
  if (n < 0) return false;
  if (monitor) return BlockWithMonitor(false, data, n, monitor, chunk);
  if (!file_.IsOpen()) return false;
  return RawRead(data, static_cast<size_t>(n));
}

// Moves the block in pieces of `chunk` bytes, reporting after each and asking whether to stop. A
// cancelled write is marked as failed, so Close does not put half a file in place of the old one;
// a cancelled read just returns false.
bool TFicheroQJX::BlockWithMonitor(bool write, void* data, int64_t n, TMonitorProc* monitor,
                                   int chunk) {
  if (chunk < 1) chunk = 32000;
  // The monitor counts in ints: very large transfers are followed in KiB.
  const int shift = n > INT_MAX ? 10 : 0;
  monitor->SetPosition(0);
  // In KiB a transfer of 3 GiB has a total of 3145728, which an int holds; its bytes would not
  // fit.
  monitor->SetTotal(static_cast<int>(n >> shift));
  char* p = static_cast<char*>(data);
  int64_t done = 0;
  while (done < n) {
    const int64_t piece = std::min<int64_t>(chunk, n - done);
    const bool ok = write ? WriteBlock(p + done, piece) : ReadBlock(p + done, piece);
    if (!ok) return false;
    done += piece;
    monitor->SetPosition(static_cast<int>(done >> shift));
    if (monitor->IsCancelled()) {
      if (write) {
        write_failed_ = true;
        SetError(Texto_Fichero(81, "Cancelled by the user").Text());
      }
      return false;
    }
  }
  return true;
}

// Passes the gathered writes to file_, but does not wait for the disk as the Sync in Close does.
bool TFicheroQJX::Flush() {
  if (!file_.IsOpen()) return !write_failed_;
  return FlushWrites();
}

// Besides cutting, this clears write_failed_, so writing can go on from the new end after a failed
// write. Members, decoded texts and files under a safe save are refused.
bool TFicheroQJX::Truncate(int64_t size) {
  if (!file_.IsOpen() || is_member_ || ServesDecoded() || safe_save_pending_ || size < 0) return false;
  // Flushed before the cut, so that gathered bytes are cut with the rest and do not turn up behind
  // the new end.
  FlushWrites();
  // The read window may hold bytes past the new end, and a failed write may
  // have moved the OS position without fpos_: the position goes to the end.
  rcur_ = rend_ = nullptr;
  if (file_.Truncate(content_offset_ + size) && file_.Seek(content_offset_ + size) >= 0) {
    fpos_ = content_offset_ + size;
    write_failed_ = false;
    return true;
  }
  SetError(Texto_Fichero(345, "The file could not be cut back to its size").Text());
  return false;
}

// `need` is how much the caller is about to read; if the known size leaves less, SizeLeaving asks
// the OS. A position past the end gives 0.
int64_t TFicheroQJX::BytesLeft(int64_t need) {
  // A variant held in memory has its own Size.
  const int64_t left = (in_memory_ ? Size() : SizeLeaving(need)) - Tell();
  return left < 0 ? 0 : left;
}

// Reads from the present position to the end, not from the start. When it fails, `out` is left
// empty.
bool TFicheroQJX::ReadAll(std::string& out) {
  out.clear();
  const int64_t n = BytesLeft();
  if (n > static_cast<int64_t>(out.max_size())) return false;
  out.resize(static_cast<size_t>(n));
  if (!ReadBlock(out.data(), n)) {
    out.clear();
    return false;
  }
  return true;
}

bool TFicheroQJX::ReadAll(DString& out) {
  std::string bytes;
  const bool ok = ReadAll(bytes);
  // AssignBytes hands the length over as an int, so a longer text cannot be passed on.
  if (bytes.size() > static_cast<size_t>(INT_MAX - 16)) {
    SetError(Texto_Fichero(346, "The file is too large to be read as one text").Text());
    return false;
  }
  AssignBytes(out, bytes.data(), bytes.size());
  return ok;
}

// Turns a short read into an error, where ReadBlock takes it as a plain end. A read error noted on
// the way keeps its own text, as SetError does not replace it.
bool TFicheroQJX::ReadExact(void* data, int64_t n) {
  if (ReadBlock(data, n)) return true;
  SetError(Texto_Fichero(347, "Unexpected end of file").Text());
  return false;
}

// ---------------------------------------------------------------------------
// Text reading

int TFicheroQJX::ReadLine(DString& out, int max) {
  // Pending text is given out whole and counted as a line of its own; `max` and the removal of
  // comments do not apply to it.
  if (pushback_pos_ < pushback_.size()) {
    out.Assign(pushback_.c_str() + pushback_pos_);
    pushback_.clear();
    pushback_pos_ = 0;
    return ++line_counter_;
  }
  const int number = ReadFileLine(max);
  AssignBytes(out, line_.data(), line_.size());
  return number;
}

// Leaves the next line that has content in line_, without outer blanks and without a ';' comment:
// "  a=3 ; note" gives "a=3". Blank and comment lines are passed over, and at the end of the file
// line_ is empty. `max` counts a closing NUL, so max - 1 bytes are kept and the rest of a longer
// line is read and dropped.
int TFicheroQJX::ReadFileLine(int max) {
  const size_t keep = static_cast<size_t>((max <= 0 ? kDefaultLineMax : max) - 1);
  int result = line_counter_;
  int c;
  bool cut = false;
  line_.clear();
  do {
    line_.clear();
    c = Fetch();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      CountChar(c);
      c = Fetch();
    }
    while (c >= 0 && !kLineStops.stop[c]) {
      if (line_.size() < keep) line_.push_back(static_cast<char>(c));
      else cut = true;
      prev_char_ = c;
      // The rest of the content that lies in the window, in one sweep.
      const char* p = FindLineStop(rcur_, rend_);
      if (p > rcur_) {
        const size_t n = static_cast<size_t>(p - rcur_);
        // With max 10, keep is 9. Of a 12-byte line lying in the window, one byte is stored
        // already, n is 11 and room is 8, so 9 bytes are kept and cut is set.
        const size_t room = keep > line_.size() ? keep - line_.size() : 0;
        cut |= n > room;
        line_.insert(line_.end(), rcur_, rcur_ + std::min(n, room));
        prev_char_ = static_cast<unsigned char>(p[-1]);
        rcur_ = p;
      }
      c = Fetch();
    }
    result = line_counter_;
    // The comment is read up to its line end without being stored, so its length does not matter.
    if (c == ';') {
      CountChar(c);
      c = Fetch();
      while (c >= 0 && c != '\r' && c != '\n') {
        CountChar(c);
        c = Fetch();
      }
    }
    if (c >= 0) CountChar(c);
    // A line cut at the length keeps whole characters.
    if (cut) line_.resize(platform::Utf8WholePrefix(line_.data(), line_.size()));
    while (!line_.empty() && (line_.back() == ' ' || line_.back() == '\t')) line_.pop_back();
  } while (line_.empty() && c >= 0);
  // Since blank lines are passed over, the word VOID alone on a line is how a file gives an empty
  // text.
  if (line_ == "VOID") line_.clear();
  return result;
}

// Unlike ReadLine, this keeps blanks and ';' text as they stand and has no length limit; NUL bytes
// are dropped.
void TFicheroQJX::ReadRawLine(DString& out) {
  line_.clear();
  int c;
  while ((c = GetChar()) >= 0) {
    if (c != 0) line_.push_back(static_cast<char>(c));
    if (c == '\r' || c == '\n') break;
  }
  if (c >= 0) {
    const int next = GetChar();
    if (next >= 0 && next != '\r' && next != '\n') UngetChar(static_cast<char>(next));
  }
  auto drop_first = [this](char x) {
    auto it = std::find(line_.begin(), line_.end(), x);
    if (it != line_.end()) line_.erase(it);
  };
  drop_first('\r');
  drop_first('\n');
  AssignBytes(out, line_.data(), line_.size());
}

[[gnu::always_inline]] inline const char* TFicheroQJX::FirstNonPlain(const char* p,
                                                                    const char* end) const {
  if (stop_below_ > 0) {
    // Bytes below the bound are marked: the lowest mark exactly, higher ones
    // possibly by a borrow but never missed; the table has the last word.
    for (; end - p >= 8; p += 8) {
      const uint64_t w = LoadWord(p);
      // Clearing the lowest mark moves on to the next one. With the bound at 35 a '!' (33) is
      // marked too, but the table calls it plain and the search goes on.
      for (uint64_t marks = (w - kOnes * stop_below_) & ~w & (kOnes << 7); marks != 0;
           marks &= marks - 1) {
        const char* q = FirstMarked(p, marks);
        if (char_kind_[static_cast<unsigned char>(*q)] != kPlain) return q;
      }
    }
  }
  while (p < end && char_kind_[static_cast<unsigned char>(*p)] == kPlain) ++p;
  return p;
}

// Returns the length of the first field together with the separators behind it, which is where the
// next field starts. For "12 34" that is 3, with last false; for "34" it is 2, with last true. In
// "\"a b\" c" the quoted blank does not count, and the result is 6.
[[gnu::always_inline]] inline size_t TFicheroQJX::NextFieldStart(const char* s, size_t n,
                                                                 bool& last) const {
  const char* const end = s + n;
  const char* p = s;
  last = true;
  for (;;) {
    p = FirstNonPlain(p, end);
    const int kind = p < end ? char_kind_[static_cast<unsigned char>(*p)] : int{kEnd};
    if (kind == kEnd) return static_cast<size_t>(p - s);
    if (kind == kSeparator) break;
    // A quoted part: separators inside it do not count.
    ++p;
    while (p < end && *p != '\0' && *p != '"') ++p;
    // A quote that is never closed takes the rest of the line into this field.
    if (p == end || *p == '\0') return static_cast<size_t>(p - s);
    ++p;
  }
  while (p < end && char_kind_[static_cast<unsigned char>(*p)] == kSeparator) ++p;
  last = p == end || *p == '\0';
  return static_cast<size_t>(p - s);
}

// Reads a file line when nothing is pending and gives its fields out one call at a time: "7 8 9"
// gives "7 ", "8 " and "9". The view points into pushback_ or line_, so it must be used before the
// next read or push back.
[[gnu::always_inline]] inline std::string_view TFicheroQJX::TakeField() {
  if (!IsText() || !IsReading()) RaiseFatalError("Error in get_dato_texto: not a text file being read");
  bool last = false;
  if (pushback_pos_ < pushback_.size()) {
    // The pending text is the line: its next field is taken in place, and
    // the line counter is counted up and down again.
    const char* s = pushback_.data() + pushback_pos_;
    const size_t n = NextFieldStart(s, pushback_.size() - pushback_pos_, last);
    if (last) {
      ++line_counter_;
      pushback_pos_ = pushback_.size();  // consumed; the bytes stay until the next read
    } else {
      pushback_pos_ += n;
    }
    return std::string_view(s, n);
  }
  // A line from the file: the rest after its first field becomes the
  // pending text without a copy.
  ReadFileLine(0);
  const size_t next = NextFieldStart(line_.data(), line_.size(), last);
  if (last) return std::string_view(line_);
  pushback_.swap(line_);
  pushback_pos_ = next;
  // The line is not done until its last field is taken, and the branch for pending text counts it
  // then.
  --line_counter_;
  return std::string_view(pushback_.data(), next);
}

// The text keeps its quotes and the separators behind the field, so a caller that minds them must
// trim, as ReadTemps does.
void TFicheroQJX::get_dato_texto(DString& out) {
  const std::string_view field = TakeField();
  AssignBytes(out, field.data(), field.size());
}

// Bytes already taken leave room at the front of pushback_, and the character goes there. Only
// without such room is the pending text moved.
void TFicheroQJX::UngetChar(char c) {
  if (pushback_pos_ > 0) {
    pushback_[--pushback_pos_] = c;
  } else {
    pushback_.insert(pushback_.begin(), c);
  }
}

// Puts `text` before what is pending, so it is read next. With 5 bytes taken and a text of 3, it
// is copied into the room at the front and reading starts at 2; a longer text replaces the taken
// bytes and starts at 0. Null or empty text changes nothing.
void TFicheroQJX::PushBack(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  if (n == 0) return;
  if (pushback_pos_ >= n) {
    pushback_pos_ -= n;
    std::memcpy(&pushback_[pushback_pos_], text, n);
  } else {
    pushback_.replace(0, pushback_pos_, text, n);
    pushback_pos_ = 0;
  }
}

bool TFicheroQJX::ReadUntil(DString& out, char c) {
  char found = 0;
  const char set[2] = {c, 0};
  // A zero would end the set at once, so it cannot be sought; nothing is read then.
  return c != 0 && ReadUntilOneOf(out, set, found);
}

// Adds to `out` instead of replacing it. The character found is taken from the input but not
// added. If the content ends first, what was read is still added and the result is false.
bool TFicheroQJX::ReadUntilOneOf(DString& out, const char* set, char& found) {
  line_.clear();
  found = 0;
  int c;
  bool met = false;
  while ((c = GetChar()) >= 0) {
    // strchr also finds the NUL that closes `set`, so a zero byte has to be ruled out first.
    if (c != 0 && std::strchr(set, c)) {
      found = static_cast<char>(c);
      met = true;
      break;
    }
    line_.push_back(static_cast<char>(c));
  }
  out.Append(line_.c_str());
  return met;
}

void TFicheroQJX::SkipCharsOf(const char* set) {
  int c;
  while ((c = GetChar()) >= 0) {
    if (c == 0 || !std::strchr(set, c)) {
      // The first character outside the set belongs to the next read and goes back.
      UngetChar(static_cast<char>(c));
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Typed values

void TFicheroQJX::WriteField(const char* text, int n) {
  // A failed formatting gives a negative count; the field is then empty but still gets its
  // separator, so later fields keep their places.
  if (n < 0) n = 0;
  WriteBlock(text, n);
  if (separator_ != 0) WriteBlock(&separator_, 1);
}

TFicheroQJX& TFicheroQJX::WriteChar(char c) {
  if (IsText()) {
    WriteField(&c, 1);
  } else {
    WriteBlock(&c, 1);
  }
  return *this;
}

// Writes decimal text in text mode, else the low `bytes` bytes, lowest first. The cast to uint64_t
// spreads the sign, so negative values come out in two's complement: WriteShort(-2) writes FE FF.
#define QJX_WRITE_INT(fmt, value, bytes)                     \
  do {                                                       \
    if (IsText()) {                                          \
      char buf[32];                                          \
      WriteField(buf, FormatC(buf, sizeof buf, fmt, value)); \
    } else {                                                 \
      unsigned char b[8];                                    \
      PutLE(b, static_cast<uint64_t>(value), bytes);         \
      WriteBlock(b, bytes);                                  \
    }                                                        \
  } while (0)

TFicheroQJX& TFicheroQJX::WriteShort(int16_t v) {
  QJX_WRITE_INT("%d", static_cast<int>(v), 2);
  return *this;
}

TFicheroQJX& TFicheroQJX::WriteInt(int32_t v) {
  QJX_WRITE_INT("%d", static_cast<int>(v), 4);
  return *this;
}

// Keeps the value in the same field that Abre fills when it opens with kLeadingInt.
TFicheroQJX& TFicheroQJX::WriteIntKeep(int32_t v) {
  leading_value_ = v;
  return WriteInt(v);
}

// Four bytes in binary mode whatever the size of long, as ReadLong expects, so the layout is the
// same on each platform.
TFicheroQJX& TFicheroQJX::WriteLong(long v) {
  QJX_WRITE_INT("%ld", v, 4);
  return *this;
}

TFicheroQJX& TFicheroQJX::WriteUInt(uint32_t v) {
  QJX_WRITE_INT("%u", static_cast<unsigned>(v), 4);
  return *this;
}

TFicheroQJX& TFicheroQJX::WriteInt64(int64_t v) {
  QJX_WRITE_INT("%lld", static_cast<long long>(v), 8);
  return *this;
}

#undef QJX_WRITE_INT

// Text mode writes one decimal place; binary mode the IEEE bits of `bytes` width.
TFicheroQJX& TFicheroQJX::WriteReal(double v, uint64_t bits, int bytes) {
  if (IsText()) {
    // The largest double has 309 digits before the point; with sign, point and one decimal that is
    // 312 characters.
    char buf[400];
    WriteField(buf, std::min<int>(FormatC(buf, sizeof buf, "%.1f", v), 399));
  } else {
    unsigned char b[8];
    PutLE(b, bits, bytes);
    WriteBlock(b, bytes);
  }
  return *this;
}

// The bits are taken from the float itself, because the double that the text form uses has another
// layout.
TFicheroQJX& TFicheroQJX::WriteFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return WriteReal(v, bits, 4);
}

TFicheroQJX& TFicheroQJX::WriteDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return WriteReal(v, bits, 8);
}

TFicheroQJX& TFicheroQJX::WriteBool(bool v) {
  if (IsText()) {
    const char c = v ? '1' : '0';
    WriteField(&c, 1);
  } else {
    const unsigned char b = v ? 1 : 0;
    WriteBlock(&b, 1);
  }
  return *this;
}

TFicheroQJX& TFicheroQJX::WriteTemps(const TTemps& t) {
  if (IsText()) {
    DString text;
    t.DateMonTimeText(text, false);
    WriteField(text.Text(), text.Length());
  } else {
    // The record as the program has always stored it: a zero word, the five
    // int32 fields (day, month, year, hour, minute) and the float seconds.
    unsigned char b[28] = {};
    const int32_t fields[5] = {t.day, t.month, t.year, t.hour, t.minute};
    // The fields lie at 4, 8, 12, 16 and 20 and the seconds at 24, 28 bytes in all. ReadTemps uses
    // the same offsets.
    for (int i = 0; i < 5; ++i) PutLE(b + 4 + 4 * i, static_cast<uint32_t>(fields[i]), 4);
    uint32_t bits;
    std::memcpy(&bits, &t.seconds, 4);
    PutLE(b + 24, bits, 4);
    WriteBlock(b, 28);
  }
  return *this;
}

// In binary mode a length, the text and a closing NUL that the length does not count: with a width
// of 2, "ab" becomes 02 00 61 62 00. A null text is written as an empty one.
TFicheroQJX& TFicheroQJX::WriteText(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  if (IsText()) {
    WriteField(text ? text : "", static_cast<int>(std::min<size_t>(n, INT_MAX)));
    return *this;
  }
  // A width other than 1 or 4 counts as 2. ReadString makes the same choice, and the two must
  // agree.
  const int width = string_width_ == 1 || string_width_ == 4 ? string_width_ : 2;
  const uint64_t limit = width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0x7FFFFFFFu;
  if (n > limit) {
    // A cut text would corrupt the file silently; refuse it.
    write_failed_ = true;
    SetError(Texto_Fichero(351, "Text too long for its length field").Text());
    return *this;
  }
  unsigned char b[4];
  PutLE(b, n, width);
  WriteBlock(b, width);
  WriteBlock(text ? text : "", static_cast<int64_t>(n) + 1);
  return *this;
}

// Formats on the stack first and, if that is too small, again in a string of the exact size. The
// arguments are copied beforehand because the first pass uses them up. The result goes through
// WriteText, so it gets a separator or a length field.
TFicheroQJX& TFicheroQJX::Printf(const char* format, ...) {
  char small[2000];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = platform::VFormatC(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    write_failed_ = true;
    SetError(Texto_Fichero(352, "Invalid format").Text());
    return *this;
  }
  // n does not count the closing NUL: 1999 characters still fit, 2000 do not.
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    return WriteText(small);
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  platform::VFormatC(big.data(), big.size(), format, again);
  va_end(again);
  return WriteText(big.c_str());
}

namespace {
// The white space of the C locale, whatever locale is set: the blank and the codes 9 to 13.
bool IsBlankC(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

long long TFicheroQJX::ReadFieldInt() {
  // atoi's reading: leading white space, a sign, the digits that follow.
  const std::string_view f = TakeField();
  const char* p = f.data();
  const char* end = p + f.size();
  while (p < end && IsBlankC(*p)) ++p;
  // from_chars takes a '-' but not a '+', so the plus is stepped over. It stays before a minus, or
  // "+-5" would be read as -5.
  if (p < end && *p == '+' && p + 1 < end && p[1] != '-') ++p;
  // from_chars leaves v alone when it finds no number, so such a field reads as 0. A number out of
  // range becomes the nearest limit.
  long long v = 0;
  if (std::from_chars(p, end, v).ec == std::errc::result_out_of_range)
    v = (p < end && *p == '-') ? LLONG_MIN : LLONG_MAX;
  return v;
}

double TFicheroQJX::ReadFieldReal() {
  const std::string_view f = TakeField();
  return StringToDouble(f.data(), f.data() + f.size());
}

namespace {
int32_t ClampInt32(long long v) {
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

// In text mode this takes the next character and not a field, so blanks and line ends count. At
// the end `c` keeps its value.
TFicheroQJX& TFicheroQJX::ReadChar(char& c) {
  if (IsText()) {
    const int v = GetChar();
    if (v >= 0) c = static_cast<char>(v);
  } else {
    char b;
    if (ReadExact(&b, 1)) c = b;
  }
  return *this;
}

// After a short read v keeps its value and error_ is set, so a caller can read several values in a
// row and look at the error afterwards.
#define QJX_READ_BINARY(type, bytes)                                        \
  do {                                                                      \
    unsigned char b[8];                                                     \
    if (ReadExact(b, bytes)) v = static_cast<type>(GetLE(b, bytes));        \
  } while (0)

TFicheroQJX& TFicheroQJX::ReadShort(int16_t& v) {
  if (IsText()) v = static_cast<int16_t>(ClampInt32(ReadFieldInt()));
  else QJX_READ_BINARY(int16_t, 2);
  return *this;
}

TFicheroQJX& TFicheroQJX::ReadInt32(int32_t& v) {
  if (IsText()) v = ClampInt32(ReadFieldInt());
  else QJX_READ_BINARY(int32_t, 4);
  return *this;
}

TFicheroQJX& TFicheroQJX::ReadLong(long& v) {
  if (IsText()) v = ClampInt32(ReadFieldInt());
  else {
    int32_t w = 0;
    unsigned char b[4];
    if (ReadExact(b, 4)) {
      // Going through int32_t spreads the sign: FF FF FF FF is -1 even where long has 8 bytes.
      w = static_cast<int32_t>(GetLE(b, 4));
      v = w;
    }
  }
  return *this;
}

TFicheroQJX& TFicheroQJX::ReadUInt32(uint32_t& v) {
  // Not clamped like the signed reads, since ClampInt32 would turn 4294967295 into 2147483647.
  if (IsText()) v = static_cast<uint32_t>(ReadFieldInt());
  else QJX_READ_BINARY(uint32_t, 4);
  return *this;
}

TFicheroQJX& TFicheroQJX::ReadInt64(int64_t& v) {
  if (IsText()) v = static_cast<int64_t>(ReadFieldInt());
  else QJX_READ_BINARY(int64_t, 8);
  return *this;
}

#undef QJX_READ_BINARY

TFicheroQJX& TFicheroQJX::ReadFloat(float& v) {
  if (IsText()) {
    v = static_cast<float>(ReadFieldReal());
  } else {
    unsigned char b[4];
    if (ReadExact(b, 4)) {
      const uint32_t bits = static_cast<uint32_t>(GetLE(b, 4));
      std::memcpy(&v, &bits, 4);
    }
  }
  return *this;
}

TFicheroQJX& TFicheroQJX::ReadDouble(double& v) {
  if (IsText()) {
    v = ReadFieldReal();
  } else {
    unsigned char b[8];
    if (ReadExact(b, 8)) {
      const uint64_t bits = GetLE(b, 8);
      std::memcpy(&v, &bits, 8);
    }
  }
  return *this;
}

TFicheroQJX& TFicheroQJX::ReadBool(bool& v) {
  if (IsText()) {
    v = ReadFieldInt() != 0;
  } else {
    unsigned char b;
    if (ReadExact(&b, 1)) v = b != 0;
  }
  return *this;
}

// In text mode the date and the time are two fields, joined again with one blank and tried in two
// forms. In both modes `t` changes only when the whole value was readable.
TFicheroQJX& TFicheroQJX::ReadTemps(TTemps& t) {
  if (IsText()) {
    DString date, time;
    get_dato_texto(date);
    get_dato_texto(time);
    date.TrimBlanks();
    time.TrimBlanks();
    DString both(date);
    both.AppendChar(' ');
    both.Append(time);
    TTemps parsed;
    if (parsed.ParseDateMonTime(both) || parsed.ParseDateTime(both)) t = parsed;
    else SetError(Texto_Fichero(350, "Unreadable date and time").Text());
  } else {
    unsigned char b[28];
    // The word at offset 0 is read but not looked at.
    if (ReadExact(b, 28)) {
      TTemps read;
      read.day = static_cast<int32_t>(GetLE(b + 4, 4));
      read.month = static_cast<int32_t>(GetLE(b + 8, 4));
      read.year = static_cast<int32_t>(GetLE(b + 12, 4));
      read.hour = static_cast<int32_t>(GetLE(b + 16, 4));
      read.minute = static_cast<int32_t>(GetLE(b + 20, 4));
      const uint32_t bits = static_cast<uint32_t>(GetLE(b + 24, 4));
      std::memcpy(&read.seconds, &bits, 4);
      // Every field is checked: a damaged record (a seconds field that is not a
      // number, a month of 1000) is refused like an unreadable text.
      if (read.IsStorable()) t = read;
      else SetError(Texto_Fichero(350, "Unreadable date and time").Text());
    }
  }
  return *this;
}

// Reads what WriteText writes, provided string_width_ is the same as it was then. `s` changes only
// when the whole text was read.
TFicheroQJX& TFicheroQJX::ReadString(DString& s) {
  if (IsText()) {
    get_dato_texto(s);
    return *this;
  }
  const int width = string_width_ == 1 || string_width_ == 4 ? string_width_ : 2;
  unsigned char b[4];
  if (!ReadExact(b, width)) return *this;
  uint64_t n = GetLE(b, width);
  if (width == 4) n = static_cast<uint32_t>(n);
  // The length comes from the file: it may not reach past the content.
  const int64_t left = BytesLeft(static_cast<int64_t>(n) + 1);
  // One more byte than the length is needed, for the NUL: with n 5 and 5 bytes left the text is
  // refused. This comes before the string is made, so a damaged length cannot ask for a huge block
  // of memory.
  if (n + 1 > static_cast<uint64_t>(left) || n > static_cast<uint64_t>(INT_MAX - 16)) {
    SetError(Texto_Fichero(348, "Damaged file: a text is longer than the rest of the file").Text());
    return *this;
  }
  std::string bytes(static_cast<size_t>(n) + 1, '\0');
  if (!ReadExact(bytes.data(), static_cast<int64_t>(n) + 1)) return *this;
  // The text ends at its first NUL, even when the length field counts further.
  AssignBytes(s, bytes.data(), std::strlen(bytes.c_str()));
  return *this;
}

// Moves the bytes from `from` up to `end` by `delta`; a negative `end` means the end of the
// content. It reads and writes the same file, so both must be open. A failure in between leaves
// the bytes partly moved.
bool TFicheroQJX::ShiftBytes(int64_t from, int64_t delta, int chunk, int64_t end) {
  if (delta == 0) return true;
  if (chunk < 1) chunk = 32000;
  if (end < 0) end = Size();
  if (from < 0 || end < from || from + delta < 0) return false;
  std::vector<char> buf(static_cast<size_t>(chunk));
  if (delta > 0) {
    // Upwards the copying starts at the back, so no byte is overwritten before it is read. With
    // from 0, end 100 and chunk 40, the pieces start at 60, 20 and 0.
    for (int64_t pos = end; pos > from;) {
      const int64_t n = std::min<int64_t>(chunk, pos - from);
      pos -= n;
      if (!ReadAt(pos, buf.data(), n) || !SetPos(pos + delta) || !WriteBlock(buf.data(), n))
        return false;
    }
    return true;
  }
  // Downwards it starts at the front, for the same reason.
  for (int64_t pos = from; pos < end;) {
    const int64_t n = std::min<int64_t>(chunk, end - pos);
    if (!ReadAt(pos, buf.data(), n) || !SetPos(pos + delta) || !WriteBlock(buf.data(), n))
      return false;
    pos += n;
  }
  // The file is not made shorter: the places left at the old end are filled with zeros. With end
  // 100 and delta -10 these are the bytes 90 to 99.
  if (!SetPos(end + delta)) return false;
  std::fill(buf.begin(), buf.end(), 0);
  for (int64_t left = -delta; left > 0;) {
    const int64_t n = std::min<int64_t>(chunk, left);
    if (!WriteBlock(buf.data(), n)) return false;
    left -= n;
  }
  return true;
}
