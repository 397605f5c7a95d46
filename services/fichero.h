#pragma once
// TFicheroQJX: the one class through which every data file is read and written.
//
// Text mode: values are separated fields of comment-free lines (';' starts a
// comment, fields split at blanks, tabs and line feeds outside double quotes,
// "VOID" stands for an empty value) and are written as text followed by the
// separator character. Binary mode: values are little-endian bytes, texts carry
// a length prefix.
//
// Two back ends: the stream (default) and the handle (flag kHandle), which is
// also used for members of map packages. Both read and write through the
// object's own buffer with 64-bit positions; they differ where callers can
// see it: the stream reports the end of input only after a read hit it, the
// handle as soon as the position reaches the content size, and the handle can
// be confined to a window of the file (a package member).
//
// Text encoding: a file of the formats the program has always written in the
// ANSI code page is opened with kLegacyText, which applies the rule of
// services/legacy_text.h to the whole content. Reading, the content is checked
// once at the open: valid UTF-8 is read as it is (an ASCII file costs one pass
// over bytes the OS then holds in its cache); other content is decoded a piece
// at a time as the reading reaches it (the decoded file is never held whole),
// positions and sizes then counting the decoded bytes.
// Either way the content is what the file held at the open: bytes appended
// later are not read.
// Writing, the text is given in UTF-8; at Close, when a byte above ASCII was
// written, the file is put in the legacy code page if every character fits. The
// write observer sees the text as it was given.
//
// Errors: Abre returns false; a failed read or write is remembered (HasError,
// ErrorText) and a safe save that met any error leaves the target untouched.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dstring.h"
#include "platform/files.h"

class TMonitorProc;
class TTemps;
class TFicheroQJX;

// The provider of multi-file packages asked by TFicheroQJX::Abre.
class TVirtualFatMultipleFiles {
 public:
  virtual ~TVirtualFatMultipleFiles() = default;
  // Whether the path names a package file.
  virtual bool IsPackage(const DString& path) = 0;
  // Finds member in the package open in file (binary read, absolute positions);
  // gives the member's content offset and size.
  virtual bool LocateMember(TFicheroQJX& file, const DString& package, const DString& member,
                            int64_t& offset, int64_t& size) = 0;
};

class TFicheroQJX {
 public:
  // Open flags, combined by OR.
  static constexpr int kRead = 0x01;
  static constexpr int kWrite = 0x02;       // create, or truncate an existing file
  static constexpr int kAppend = 0x04;      // read and write, create when missing
  static constexpr int kText = 0x08;
  static constexpr int kBinary = 0x10;
  static constexpr int kBackupExt = 0x20;   // old file copied to name.BAK
  static constexpr int kLeadingInt = 0x40;  // the file starts with an int32 (read only)
  static constexpr int kUpdate = 0x80;      // also read/write
  // Write path + ".$$$", put in place at Close (the old file copied to path +
  // ".BAK" first); when it holds the same bytes as the file, the file and its
  // .BAK stay as they were.
  static constexpr int kSafeSave = 0x100;
  static constexpr int kBackupAppend = 0x200;  // old file copied to path + ".BAK"
  static constexpr int kHandle = 0x400;     // handle back end
  static constexpr int kLegacyText = 0x800; // ANSI code page text (above); kRead or kWrite only

  // Longest line ReadLine keeps by default, and the widest Printf result.
  static constexpr int kDefaultLineMax = 20000;

  // Called with every block before it is written (e.g. to hash a file as it is saved).
  using WriteObserver = void (*)(void* context, const void* data, int64_t n);

  TFicheroQJX();
  // Opens at once; a failed open is a fatal error "Error al abrir archivo".
  TFicheroQJX(const char* path, int flags);
  virtual ~TFicheroQJX();
  TFicheroQJX(const TFicheroQJX&) = delete;
  TFicheroQJX& operator=(const TFicheroQJX&) = delete;

  // ---- Opening and closing ----
  bool Abre(const char* path, int flags);
  bool Abre(const DString& path, int flags) { return Abre(path.Text(), flags); }
  // Closes and completes a pending safe save. False when any write, flush or
  // close error happened (a safe save then leaves the target as it was).
  bool Close();
  bool Esta_Abierto() const;
  // Installs the one package provider (nullptr: no package is looked into).
  // Until one is installed the map packages (services/paquete.h) serve.
  static void SetPackageProvider(TVirtualFatMultipleFiles* provider);
  static TVirtualFatMultipleFiles* PackageProvider();

  // ---- Errors ----
  // A read or write failed since the open (or the last ClearError).
  bool HasError() const { return !error_.IsEmpty(); }
  const DString& ErrorText() const { return error_; }
  void ClearError() { error_.Clear(); }
  // Drops a pending safe save: Close then deletes the temporary file and leaves
  // the target as it was (used when an operation is cancelled).
  void AbandonSave();

  // ---- Settings ----
  int Flags() const { return flags_; }
  char Separator() const { return separator_; }
  void SetSeparator(char c) { separator_ = c; }
  // Width of the binary string length prefix that ReadString reads and
  // WriteText writes: 1, 2 (the default) or 4 bytes. A text too long for it
  // is refused with an error, never cut.
  void SetStringLengthWidth(int width) { string_width_ = width; }
  int StringLengthWidth() const { return string_width_; }
  void SetFieldSeparators(const char* chars);
  int LeadingValue() const { return leading_value_; }
  void SetLeadingValue(int v) { leading_value_ = v; }
  int LineCounter() const { return line_counter_; }
  void SetLineCounter(int n) { line_counter_ = n; }
  void SetWriteObserver(WriteObserver observer, void* context) {
    observer_ = observer;
    observer_context_ = context;
  }
  // Permission bits of files this object creates (the umask applies); 0666
  // unless set before Abre.
  void SetCreationMode(int mode) { creation_mode_ = mode; }
  // The path given to Abre.
  const DString& Path() const { return path_; }

  // ---- The eight operations every variant provides ----
  // Next byte 0..255, -1 at the end of input.
  virtual int NextChar();
  // Moves to a position from the start of the content.
  virtual bool SetPos(int64_t pos);
  virtual int64_t Tell();
  // For a file open only for reading, the size seen until the position
  // reaches it; then the size the OS gives (a file another writer appends to).
  virtual int64_t Size();
  virtual bool Eof();
  // With a monitor the bytes move in pieces of chunk bytes (32,000 when chunk
  // < 1), the monitor following them; a cancel between pieces fails the transfer.
  virtual bool WriteBlock(const void* data, int64_t n, TMonitorProc* monitor = nullptr,
                          int chunk = 0);
  virtual bool ReadBlock(void* data, int64_t n, TMonitorProc* monitor = nullptr, int chunk = 0);

  // ---- Positions ----
  bool Seek(int64_t pos) { return SetPos(pos); }
  bool Skip(int64_t n) { return SetPos(Tell() + n); }
  bool Flush();
  // Cuts the file to `size` bytes, writes still buffered put out first (what
  // cannot be written is cut away with the rest): how a writer of a file open
  // for update undoes a growth that failed half way. The failed writes before
  // it no longer count (a write that failed once fails every later one until
  // then); the position is the new end. Not for a safe save, package members
  // nor decoded text; false with the error recorded when the OS refuses.
  bool Truncate(int64_t size);
  bool ReadAt(int64_t pos, void* data, int64_t n) { return SetPos(pos) && ReadBlock(data, n); }
  // Reads n bytes at a position of the content with one read of the OS, past
  // the read buffer and leaving the position as it was: records at known
  // places of a large file cost no buffer fill. False unless all n were read.
  bool ReadAtDirect(int64_t pos, void* data, int64_t n);
  // How the content's text is encoded, found in one pass in pieces past the read
  // buffer (the position stays): ASCII, UTF-8 with other characters, or neither
  // (the pass stops at the first bytes that are not UTF-8; also when the content
  // cannot be read, with an error recorded).
  enum class Encoding { kAscii, kUtf8, kOther };
  Encoding ContentEncoding();
  // The rest of the content from the current position.
  bool ReadAll(DString& out);
  // The rest of the content as bytes (NUL bytes kept).
  bool ReadAll(std::string& out);

  // ---- Text reading ----
  // Next non-empty line (comments, leading blanks and line ends dropped,
  // trailing blanks and tabs trimmed, "VOID" read as empty, at most max - 1
  // characters kept); gives the line counter at the end of the line's content.
  int ReadLine(DString& out, int max = 0);
  // Next line as it stands, without its CR and LF; empty lines kept.
  void ReadRawLine(DString& out);
  // Next text field (the separators after it and any quotes kept).
  void get_dato_texto(DString& out);
  // Next character, pushed-back text first; -1 at the end.
  int GetChar() {
    if (pushback_pos_ < pushback_.size())
      return static_cast<unsigned char>(pushback_[pushback_pos_++]);
    if (rcur_ < rend_) return static_cast<unsigned char>(*rcur_++);
    return NextChar();
  }
  void UngetChar(char c);
  void PushBack(const char* text);
  void PushBack(const DString& text) { PushBack(text.Text()); }
  // Appends characters to out until c (not kept); whether c was met.
  bool ReadUntil(DString& out, char c);
  // The same for any character of set; found gets the character (0 at the end).
  bool ReadUntilOneOf(DString& out, const char* set, char& found);
  // Skips characters of set; the first other one is pushed back.
  void SkipCharsOf(const char* set);

  // ---- Typed values (each returns the object so that calls chain) ----
  TFicheroQJX& WriteChar(char c);
  TFicheroQJX& WriteShort(int16_t v);
  TFicheroQJX& WriteInt(int32_t v);
  // Writes an int32 and remembers it as the leading value (a format version).
  TFicheroQJX& WriteIntKeep(int32_t v);
  TFicheroQJX& WriteLong(long v);  // 4 bytes in binary mode
  TFicheroQJX& WriteUInt(uint32_t v);
  TFicheroQJX& WriteInt64(int64_t v);
  TFicheroQJX& WriteFloat(float v);
  TFicheroQJX& WriteDouble(double v);
  TFicheroQJX& WriteBool(bool v);
  TFicheroQJX& WriteTemps(const TTemps& t);
  TFicheroQJX& WriteText(const char* text);
  TFicheroQJX& WriteText(const DString& text) { return WriteText(text.Text()); }
  TFicheroQJX& Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  TFicheroQJX& ReadChar(char& c);
  TFicheroQJX& ReadShort(int16_t& v);
  TFicheroQJX& ReadInt32(int32_t& v);
  TFicheroQJX& ReadLong(long& v);
  TFicheroQJX& ReadUInt32(uint32_t& v);
  TFicheroQJX& ReadInt64(int64_t& v);
  TFicheroQJX& ReadFloat(float& v);
  TFicheroQJX& ReadDouble(double& v);
  TFicheroQJX& ReadBool(bool& v);
  TFicheroQJX& ReadTemps(TTemps& t);
  TFicheroQJX& ReadString(DString& s);

  // Moves the bytes [from, end) by delta bytes (end < 0: the size) through a
  // buffer of at most chunk bytes; a negative delta zero-fills the freed tail.
  bool ShiftBytes(int64_t from, int64_t delta, int chunk, int64_t end = -1);

 protected:
  bool IsText() const { return (flags_ & kText) != 0; }
  bool IsBinary() const { return (flags_ & kBinary) != 0; }
  bool IsReading() const { return (flags_ & (kRead | kAppend | kUpdate)) != 0; }
  // Records the first error text; later ones are kept out so the cause stays.
  void SetError(const char* text);
  // SetError with the system's reason of the failed write ("No space left on
  // device"), when it gave one.
  void SetWriteError(DString text);
  // Bytes of content left after the current position (for bounding lengths
  // read from the file); the OS is asked for the size when the size seen
  // leaves fewer than `need` (by default always).
  int64_t BytesLeft(int64_t need = INT64_MAX);
  // Writes a text-mode value: its text, then the separator.
  void WriteField(const char* text, int n);
  // The next text field's integer and real values (0 for an empty field).
  long long ReadFieldInt();
  double ReadFieldReal();
  bool ReadExact(void* data, int64_t n);

  // Read window: bytes not yet consumed, filled by NextChar. Subclasses may
  // point it into their own storage.
  const char* rcur_ = nullptr;
  const char* rend_ = nullptr;

  int flags_ = 0;
  DString error_;
  bool write_failed_ = false;
  // Set by variants that hold their content in memory (always open).
  bool in_memory_ = false;
  WriteObserver observer_ = nullptr;
  void* observer_context_ = nullptr;

 private:
  bool OpenBackEnd(const char* path, int flags);
  // Reading with kLegacyText: serves the content decoded when it is not UTF-8.
  bool DecodeLegacyContent();
  // A small file just opened read whole into the buffer in one call and its
  // encoding found there; false (nothing decided) when it is no such file.
  bool ReadSmallContent(Encoding& encoding);
  // Content in the legacy code page: finds where each piece starts in the
  // decoded text (one pass that counts), then serves the first piece.
  bool IndexDecodedContent();
  // Decodes piece i into the read window.
  bool LoadDecodedPiece(size_t i);
  Encoding EncodingOfContent(int64_t size);
  bool ServesDecoded() const { return !pieces_.empty(); }
  // The content's size, asked of the OS for a file open only for reading only
  // when the size seen leaves fewer than `need` bytes after the position.
  int64_t SizeLeaving(int64_t need);
  // A legacy text read is the content checked at the open: its size is known
  // and its end needs no further read.
  bool ContentFixedAtOpen() const { return (flags_ & (kLegacyText | kRead)) == (kLegacyText | kRead); }
  // Calls each(piece) with the content [0, size) in pieces of at most the buffer's
  // size that end after a line feed when one lies in it (else after a whole UTF-8
  // character), read past the read window. False when a read failed (an error
  // recorded) or each answered false.
  template <class Each>
  bool ForEachLinePiece(int64_t size, Each&& each);
  void NoteWritten(const void* data, size_t n);
  // Writing with kLegacyText: puts what was written in the legacy code page when
  // the rule says so. False (an error recorded) when the file could not be redone.
  bool EncodeLegacyContent();
  TFicheroQJX& WriteReal(double v, uint64_t bits, int bytes);
  void FinishSafeSave(bool& ok);
  // Next byte of the read window or the back end (pushed-back text aside).
  int Fetch() { return rcur_ < rend_ ? static_cast<unsigned char>(*rcur_++) : NextChar(); }
  bool FillBuffer();
  bool FlushWrites();
  void DropReadWindow();
  bool RawWrite(const void* data, size_t n);
  bool RawRead(void* data, size_t n);
  bool BlockWithMonitor(bool write, void* data, int64_t n, TMonitorProc* monitor, int chunk);
  void CountChar(int c) {
    if (c == '\r' || (c == '\n' && prev_char_ != '\r')) ++line_counter_;
    prev_char_ = c;
  }

  // Reads the next non-empty line of the file into line_.
  int ReadFileLine(int max);
  // The next text field, kept in the object until the next read. This and the
  // two below are inline: all their callers are in fichero.cpp, on the path
  // that reads every field.
  inline std::string_view TakeField();
  // Start of the next field in the n characters at s: past a field
  // (separators between double quotes do not count) and the separators after
  // it. When no field follows, last is set and the result is the length of
  // the text (up to its first NUL).
  inline size_t NextFieldStart(const char* s, size_t n, bool& last) const;
  // The first character in [p, end) that is not plain (a separator, a quote
  // or NUL), or end.
  inline const char* FirstNonPlain(const char* p, const char* end) const;

  char separator_ = ' ';
  enum CharKind : unsigned char { kPlain, kSeparator, kQuote, kEnd };
  unsigned char char_kind_[256] = {};
  // Every character that is not plain lies below this value (at most 127),
  // which lets a word of eight characters be tested at once; 0 when some
  // lies higher.
  unsigned stop_below_ = 0;
  int string_width_ = 2;
  int leading_value_ = 0;
  DString field_separators_;
  std::string pushback_;
  size_t pushback_pos_ = 0;
  int line_counter_ = 0;
  int prev_char_ = 0;
  bool safe_save_pending_ = false;
  bool save_abandoned_ = false;
  bool eof_hit_ = false;
  DString target_path_;
  DString path_;
  int64_t content_offset_ = 0;
  int64_t content_size_ = 0;
  bool is_member_ = false;

  platform::File file_;
  // Absolute offset of the OS file position; the logical position is
  // fpos_ - (rend_ - rcur_) while reading and fpos_ + wbuf_.size() while writing.
  int64_t fpos_ = 0;
  std::unique_ptr<char[]> rbuf_;
  std::vector<char> wbuf_;
  std::string line_;
  int uncaught_at_open_ = 0;
  int creation_mode_ = 0666;
  // kLegacyText, content decoded: where each piece starts in the file (absolute)
  // and in the decoded text, with a last entry at both ends (empty when the file
  // is read as it is); the code page taken at the open; the piece the read
  // window is in, decoded, and the one after it. Positions then count decoded
  // bytes (fpos_ is the decoded position of the window's end).
  struct DecodedPiece {
    int64_t file_pos, text_pos;
  };
  std::vector<DecodedPiece> pieces_;
  DString page_;
  std::string decoded_;
  size_t next_piece_ = 0;
  // kLegacyText writing: whether a byte above ASCII was written.
  bool wrote_non_ascii_ = false;
};
